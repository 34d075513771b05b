// The Tecplot export of the main window: the node values of the last fetch
// in Tecplot's ASCII format.
#include "app/Main.h"

#include <QApplication>

#include <cerrno>
#include <cstring>

#include "platform/Dialogs.h"
#include "platform/MessageBoxes.h"

namespace vorlantic {

void TfrmMain::Save1Click() {
    SaveDialog1.DefaultExt = "cfd";
    SaveDialog1.FileName = "*." + SaveDialog1.DefaultExt;
    SaveDialog1.Filter = SaveDialog1.FileName;
    if (!SaveDialog1.Execute(this)) return;
    if (!WriteTecplotFile(SaveDialog1.FileName)) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
        platform::MessageBox("Could not save file " + SaveDialog1.FileName + "\n" + reason,
                             QApplication::applicationDisplayName(), platform::MsgButtons::Ok, platform::MsgIcon::None,
                             this);
    }
}

bool TfrmMain::WriteTecplotFile(const QString& fileName) const {
    return WriteTecplot(fileName, FRunControl.nodes.View());
}

}  // namespace vorlantic
