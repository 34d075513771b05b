// The case panel of the main window: the case buttons, the parameter rows
// and their checks against the limits the library accepts.
#include "app/Main.h"

#include <QLabel>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <limits>
#include <span>

#include "app/MainShared.h"
#include "controls/MyOpenGL.h"
#include "controls/Shapes.h"
#include "controls/ValueListEditor.h"
#include "platform/FloatText.h"
#include "platform/MessageBoxes.h"
#include "platform/StrictConvert.h"
#include "controls/MyProgressBar.h"

namespace vorlantic {

void TfrmMain::SelectCase(QToolButton* button, int caseId, int axisFlag, const QString& suffix,
                          TValueListEditor* list, std::initializer_list<const char*> keys) {
    // Case ids: 1 cylinder, 2 wedge, 3 sphere, 4 cone, 6 explosion, 102 airfoil; sbMore sets no
    // id.
    FCaseId = caseId;
    // The panel has moved on from the last run: its node values are not
    // drawn under this case's labels.
    FPlotShowsRun = false;
    // Slot 2 of the optics' integer parameters takes the case's flag; -1 leaves it as it was.
    if (axisFlag >= 0 && FOpticsIntPar) FOpticsIntPar[2] = axisFlag;
    setWindowTitle(FProgramName + suffix);
    (list == ValList ? ValueList2 : ValList)->hide();
    int row = 1;
    // Keys start at row 1, which is also how ShownParameters and RowValue number the rows.
    for (const char* key : keys) list->SetKey(row++, key);
    list->show();
    PanelSpeed->show();
    MyProgressBar1->show();
    allspeedbuttonup();
    button->setChecked(true);
}

bool TfrmMain::PanelShowsRunCase() const {
    if (!FRunControl.FRealPar || !FRunControl.FIntPar) return false;
    const RunParameters shown = ShownParameters([](const TValueListEditor* list, int r) {
        // A row that does not parse reads as NaN instead of some default number.
        return platform::StrToFloatDef(list->Value(r), std::numeric_limits<double>::quiet_NaN());
    });
    return shown.FilledInto(FRunControl.FRealPar.get(), FRunControl.FIntPar.get());
}

RunParameters TfrmMain::ShownParameters(double (*row)(const TValueListEditor*, int)) const {
    // Two-row cases read rows 1 and 2 of ValueList2, the others rows 1 to 3 of ValList; the slider
    // value is clamped to 0..kMaxResolution.
    const bool twoRows = RunParameters::TwoRows(FCaseId);
    const TValueListEditor* list = twoRows ? ValueList2 : ValList;
    const int count = twoRows ? 2 : 3;
    double rows[3] = {};
    for (int r = 0; r < count; ++r) rows[r] = row(list, r + 1);
    return RunParameters::FromRows(FCaseId, std::span<const double>(rows, count),
                                   std::clamp(TrackBar1->value(), 0, kMaxResolution));
}

bool TfrmMain::RunKeepsItsCase(int caseId) {
    // KeepRun is told whether the button is the current case and the panel still shows the run's
    // values.
    return FRunControl.KeepRun(caseId == FCaseId && PanelShowsRunCase());
}

void TfrmMain::ClearPlot() {
    FPlotShowsRun = false;
    FPlot->PhotoMode = true;
    FPlot->ShowContour = FPlot->ShowContourLines = FPlot->ShowVector = FPlot->ShowGrid = false;
    FPlot->DetachFlowData();
}

void TfrmMain::ShowDraft(int type) {
    MyOpenGL1->DraftOn = true;
    MyOpenGL1->DraftType = type;
    MyOpenGL1->LegendOn = false;
    MyOpenGL1->update();
}

void TfrmMain::sbWedgeClick() {
    if (RunKeepsItsCase(2)) return;
    SelectCase(sbWedge, 2, 0, ":  Brelvane", ValList,
               {"Wedge Angle (Degrees): ", "Shock Mach Number: ", "Ratio of Specific Heats: "});
    FCaseText = sbWedge->toolTip();
    Label1->setText(FCaseText);
    ClearPlot();
    // Rows are 1 angle, 2 Mach, 3 gamma, read after SelectCase has set the keys.
    double mach = RowValue(ValList, 2), gamma = RowValue(ValList, 3), angle = RowValue(ValList, 1);
    MyOpenGL1->DrawWedge(mach, gamma, angle);
    ShowDraft(0);
}

void TfrmMain::sbConeClick() {
    if (RunKeepsItsCase(4)) return;
    SelectCase(sbCone, 4, 1, ":  Brelvane", ValList,
               {"Semiapex Angle (Degrees): ", "Shock Mach Number: ", "Ratio of Specific Heats: "});
    FCaseText = sbCone->toolTip();
    Label1->setText(FCaseText);
    ClearPlot();
    double mach = RowValue(ValList, 2), gamma = RowValue(ValList, 3), angle = RowValue(ValList, 1);
    MyOpenGL1->DrawCone(mach, gamma, angle);
    ShowDraft(1);
}

void TfrmMain::sbSphereClick() {
    if (RunKeepsItsCase(3)) return;
    SelectCase(sbSphere, 3, 1, ":  Shock/Sphere Interaction", ValueList2,
               {"Shock Mach Number: ", "Ratio of Specific Heats: "});
    FCaseText = sbSphere->toolTip();
    Label1->setText(FCaseText);
    ClearPlot();
    ShowDraft(3);
}

void TfrmMain::sbCylinderClick() {
    if (RunKeepsItsCase(1)) return;
    SelectCase(sbCylinder, 1, 0, ":  Shock/Cylinder Interaction", ValueList2,
               {"Shock Mach Number: ", "Ratio of Specific Heats: "});
    FCaseText = "Shock/Cylinder Interaction";
    Label1->setText(FCaseText);
    ClearPlot();
    double mach = RowValue(ValueList2, 1), gamma = RowValue(ValueList2, 2);
    MyOpenGL1->DrawCylinder(mach, gamma);
    ShowDraft(2);
}

// Unlike the other cases, this one leaves the plot and its draft as they were.
void TfrmMain::sbCylindricalexplosionClick() {
    if (RunKeepsItsCase(6)) return;
    SelectCase(sbCylindricalexplosion, 6, 1, ":  Spherical explosion", ValList,
               {"Minlev: ", "Shock Mach Number: ", "Ratio of Specific Heats: "});
    FCaseText = sbCylindricalexplosion->toolTip();
    Label1->setText(FCaseText);
}

void TfrmMain::sbNACA0012Click() {
    if (RunKeepsItsCase(102)) return;
    SelectCase(sbNACA0012, 102, -1, ":  Shock/Airfoil Interaction", ValList,
               {"Angle of Attack (Degrees): ", "Flow Mach Number: ", "Ratio of Specific Heats: "});
    // Row 2 is reset to 2.0 on every click before it is read, so the airfoil draft always uses
    // that Mach number.
    ValList->SetValue(2, "2.0");
    FCaseText = "Shock/Airfoil Interaction";
    Label1->setText(FCaseText);
    ClearPlot();
    double mach = RowValue(ValList, 2), gamma = RowValue(ValList, 3), angle = RowValue(ValList, 1);
    MyOpenGL1->DrawWedge(mach, gamma, angle);
    ShowDraft(0);
}

void TfrmMain::sbMoreClick() {
    // No SelectCase here: FCaseId, the title and the shown list keep the previous case's values.
    if (RunKeepsItsCase(0)) return;
    FCaseText = sbMore->toolTip();
    allspeedbuttonup();
    sbMore->setChecked(true);
    sbSphere->setChecked(false);
    Label1->setText(FCaseText);
    ClearPlot();
    MyOpenGL1->LegendOn = false;
    MyOpenGL1->update();
}

void TfrmMain::allspeedbuttonup() {
    for (QToolButton* b : {sbWedge, sbCone, sbCylinder, sbSphere, sbCylindricalexplosion, sbMore, sbNACA0012})
        b->setChecked(false);
}

void TfrmMain::allspeedbuttoninvisible() {
    for (QToolButton* b : {sbWedge, sbCone, sbSphere, sbCylinder, sbCylindricalexplosion, sbMore, sbNACA0012})
        b->hide();
}

void TfrmMain::ValListClick() { ParameterChanged(); }

void TfrmMain::ValListKeyDown(int key) {
    if (key == kVkReturn) ParameterChanged();
}

void TfrmMain::ValListEditButtonClick() { ParameterChanged(); }

void TfrmMain::ValueList2KeyDown(int key) {
    if (key == kVkReturn) ParameterChanged();
}

void TfrmMain::CommitParameterEdit() {
    bool edited = false;
    // CommitEdit comes before the ||, so both lists commit even after the first one reports an
    // edit.
    for (TValueListEditor* list : {ValList, ValueList2}) edited = list->CommitEdit() || edited;
    if (edited) ParameterChanged();
}

void TfrmMain::ParameterChanged() {
    // The check runs even during a run, so corrected values are already in place for the next
    // Start.
    CheckParameters();
    // During a run the edit waits for the next Start: the run, its plot and
    // its labels go on as they were.
    if (FRunControl.held) return;
    // Only cases 1 to 4 redraw their draft by running their button's handler again; the explosion,
    // the airfoil and sbMore are left as shown.
    switch (FCaseId) {
        case 1: sbCylinderClick(); break;
        case 2: sbWedgeClick(); break;
        case 3: sbSphereClick(); break;
        case 4: sbConeClick(); break;
        default: break;
    }
}

void TfrmMain::CheckParameters() {
    // Only the wedge and the cone rows are checked; the other cases keep what was typed.
    if (FCaseId != 2 && FCaseId != 4) return;
    double* values[] = {&FAngle, &FMach, &FGamma};
    for (int row = 1; row <= 3; ++row) {
        // The checked value of rows 1, 2 and 3 goes into FAngle, FMach and FGamma in turn.
        const RowCheck check = CheckBodyRow(row, ValList->Value(row));
        *values[row - 1] = check.value;
        for (const RowFix& fix : check.fixes) {
            if (fix.message)
                platform::MessageBox(fix.message, fix.warning ? "Warning" : "Error", platform::MsgButtons::Ok,
                                     fix.warning ? platform::MsgIcon::Warning : platform::MsgIcon::Error, this);
            // Each fix is written back into its row after its message, if there is one, has been
            // closed.
            ValList->SetValue(fix.row, platform::FloatToQString(fix.value));
        }
    }
}

}  // namespace vorlantic
