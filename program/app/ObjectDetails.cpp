/*
 * A dialog that edits the parameters of one shape held by the main window's shape manager. The
 * first combo box lists the shapes by name and the second lists the chosen shape's subtypes.
 * Picking a shape fills the subtypes, selects the shape in the manager and fills the value list
 * with the current subtype's parameters. Return in the list, or closing the dialog, writes the
 * rows back through ApplyValues. ApplyValues places the shape, redraws the flow plot when node
 * values exist, and finally redraws the model.
 */
#include "app/ObjectDetails.h"

#include <QComboBox>
#include <QShowEvent>

#include "app/BenchShapes.h"
#include "app/Main.h"
#include "controls/ValueListEditor.h"
#include "platform/Errors.h"
#include "platform/FloatText.h"
#include "platform/StrictConvert.h"

namespace vorlantic {

TfrmProperty* frmProperty = nullptr;

namespace {

// True only while the main window holds fetched node values.
bool HasFlowData() {
    return frmMain && frmMain->FRunControl.nodes.FNodeR && frmMain->FRunControl.nodes.FNodeCount > 0;
}

}  // namespace

TfrmProperty::TfrmProperty(QWidget* parent) : QDialog(parent) {
    setWindowTitle("Property");
    cbObjects = new QComboBox(this);
    cbObjects->setGeometry(0, 0, 196, 22);
    cbSubTypes = new QComboBox(this);
    cbSubTypes->setGeometry(0, 22, 196, 22);
    ValueList = new TValueListEditor(this);
    ValueList->SetTitles("Parameters", "Value");
    ValueList->SetColumnWidths(78, 112);

    // Client width from the element list; the value list lies below it and
    // reaches the bottom.
    const int width = cbObjects->width();
    cbSubTypes->resize(width, cbSubTypes->height());
    cbObjects->move(cbObjects->x(), 0);
    // With the subtype box at y 22 and 22 high, the list starts at 44 and is 143 high.
    ValueList->setGeometry(0, cbSubTypes->y() + cbSubTypes->height(), width, 187 - cbSubTypes->y() - cbSubTypes->height());
    setFixedSize(width, 187);
    FillObjects();

    connect(cbObjects, &QComboBox::activated, this, [this] { platform::CallHandler([this] { cbObjectsChange(); }); });
    connect(cbSubTypes, &QComboBox::activated, this,
            [this] { platform::CallHandler([this] { cbSubTypesChange(); }); });
    connect(ValueList, &TValueListEditor::KeyDown, this,
            [this](int key) { platform::CallHandler([&] { ValueListKeyDown(key); }); });
}

void TfrmProperty::FillObjects() {
    cbObjects->clear();
    if (frmMain && frmMain->FShapeManeger)
        for (const BaseShape* shape : frmMain->FShapeManeger->ShapeList)
            cbObjects->addItem(QString::fromStdString(shape->Name));
    // No shape is selected until the user picks one.
    cbObjects->setCurrentIndex(-1);
}

BaseShape* TfrmProperty::SelectedShape() const {
    if (!frmMain || !frmMain->FShapeManeger) return nullptr;
    return frmMain->FShapeManeger->GetShape(cbObjects->currentIndex());
}

void TfrmProperty::cbObjectsChange() {
    ValueList->Clear();
    BaseShape* shape = SelectedShape();
    if (!shape) return;
    cbSubTypes->clear();
    for (int i = 0; i < shape->SubTypeCount; ++i)
        cbSubTypes->addItem(QString::fromStdString(shape->SubTypeNames[i]));
    // Set before cbSubTypesChange reads it.
    cbSubTypes->setCurrentIndex(shape->SubType);
    frmMain->FShapeManeger->Select(shape);
    cbSubTypesChange();
}

void TfrmProperty::cbSubTypesChange() {
    BaseShape* shape = SelectedShape();
    const int subType = cbSubTypes->currentIndex();
    if (!shape || subType < 0) return;
    ValueList->Clear();
    shape->SubType = subType;
    // The shape's parameters are set up for the subtype before the list is filled from them.
    shape->SetupParameters(subType);
    for (int p = 0; p < shape->ParamCount; ++p)
        ValueList->InsertRow(QString::fromStdString(shape->ParamNames[p]),
                             platform::FloatToQString(shape->Params[p]));
}

void TfrmProperty::ValueListKeyDown(int key) {
    // Only Return applies the values.
    if (key == kVkReturn) ApplyValues();
}

void TfrmProperty::FormClose() { ApplyValues(); }

void TfrmProperty::FormShow() {
    ApplyLanguage();
    update();
}

void TfrmProperty::ApplyLanguage() {
    if (!isVisible()) return;
    setWindowTitle(LanguageText("ObjectProperties"));
    ValueList->SetTitles(LanguageText("Parameters"), LanguageText("Value"));
}

void TfrmProperty::ApplyValues() {
    // The shape names are refilled when the manager's count has changed, so the index still
    // matches a shape.
    if (frmMain && frmMain->FShapeManeger && cbObjects->count() != frmMain->FShapeManeger->Count()) FillObjects();
    BaseShape* shape = SelectedShape();
    if (!shape) return;
    const int subType = cbSubTypes->currentIndex();
    if (subType >= 0) {
        shape->SubType = subType;
        shape->SetupParameters(subType);
    }
    for (int p = 0; p < shape->ParamCount; ++p) {
        // Row p + 1 of the list holds parameter p.
        const double value = platform::StrToFloat(ValueList->Values(ValueList->Key(p + 1)));
        // A value the optics cannot trace stops here, as a text that is no
        // number does.
        shape->CheckParam(p, value);
        shape->Params[p] = value;
        // The shape is placed and the plot redrawn after each parameter is stored.
        frmMain->PlaceShape(shape);
        if (HasFlowData()) frmMain->DrawExecute();
    }
    frmMain->DrawModel();
}

void TfrmProperty::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only shows made by the program apply the language.
    if (!event->spontaneous()) platform::CallHandler([this] { FormShow(); });
}

void TfrmProperty::done(int result) {
    // When the closing handler does not succeed, the dialog stays open.
    if (!platform::CallHandler([this] { FormClose(); })) return;
    QDialog::done(result);
}

}  // namespace vorlantic
