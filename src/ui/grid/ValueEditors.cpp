/*
 * Defines the editor kinds that hold the value rules of grid rows, and a registry that makes them
 * by name. Each kind reads its definition parameter in InitFromParam and keeps its value in the
 * attached row, falling back to a default text when there is no row. For the delegate, it creates,
 * loads and takes back a widget. FLastValue holds the text last reported through OnValueChange.
 * ReportChange calls back only when the current text differs, and integer and text kinds reset
 * FLastValue whenever a value is set by code, so only user changes are reported.
 */
#include "grid/ValueEditors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cctype>
#include <limits>

#include "app/UiText.h"
#include "common/ConvertError.h"
#include "grid/PropertyGrid.h"
#include "lang/DMLanguage.h"
#include "library/LibraryXml.h"

namespace kvz::ui {

namespace {

// A definition's number: an integer or a conversion error; `emptyAs` stands for an empty text when given.
int ToInteger(const QString& text, std::optional<int> emptyAs = std::nullopt) {
  // emptyAs applies to empty text only. For example, ToInteger("", 0) gives 0, while text outside
  // the int32 range, or text that is not a number, throws EConvertError.
  if (text.isEmpty() && emptyAs) return *emptyAs;
  auto value = library::ParseDecimal(text.toStdString(), std::numeric_limits<int32_t>::min(),
                                     std::numeric_limits<int32_t>::max());
  if (!value) throw EConvertError("\"" + text.toStdString() + "\" is not a valid integer");
  return static_cast<int>(*value);
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

}  // namespace

// ---- common protocol ----

void TPTBaseProperties::SetInitParam(bool init) {
  if (init) InitFromParam();
}

void TPTBaseProperties::SetParamValue(const std::string& value) {
  SetParamValue(QVariant(Q(value)));
}

void TPTBaseProperties::SetRefreshValue(bool refresh) {
  if (refresh) ReportChange();
}

// For example, with FLastValue "5", a value of 5 reports nothing, and a value of 6 calls back with
// the ID, "5" and "6", then stores "6". The callback is optional.
void TPTBaseProperties::ReportChange() {
  std::string now = ParamValue().toString().toStdString();
  if (now == FLastValue) return;
  std::string old = std::exchange(FLastValue, now);
  if (FOnValueChange) FOnValueChange(FParam->ID, old, now);
}

void TPTBaseProperties::PutIntoRow(const QVariant& value) {
  // Without a row the value is dropped, and ParamValue then falls back to the kind's default.
  if (FRow != nullptr) FRow->SetValue(value);
}

const QVariant* TPTBaseProperties::RowValue() const {
  return FRow != nullptr ? &FRow->Value() : nullptr;
}

int TPTBaseProperties::DataLen() const {
  const TDPType* type = FParam->DPType.Entry;
  // A parameter without a type entry has a length of 0, which removes the text limit and the hex
  // padding.
  return type != nullptr ? type->DataLen : 0;
}

// ---- label ----

QVariant TPTLabelProperties::ParamValue() const {
  return RowValue() != nullptr ? RowValue()->toString() : QString();
}

void TPTLabelProperties::SetParamValue(const QVariant& value) {
  PutIntoRow(value.toString());
}

void TPTLabelProperties::InitFromParam() {
  SetParamValue(QVariant(Q(FParam->DefaultValue)));
}

// ---- integer kinds ----

QVariant TPTIntegerProperties::ParamValue() const {
  return RowValue() != nullptr ? *RowValue() : ValueWithoutRow();
}

void TPTIntegerProperties::SetParamValue(const QVariant& value) {
  // Texts are read as integers; other values are taken as they are.
  if (value.typeId() == QMetaType::QString) {
    // Empty text becomes 0, so "" stores the integer 0 and "12" stores 12.
    PutIntoRow(ToInteger(value.toString(), 0));
  } else {
    PutIntoRow(value);
  }
  // A value set by code becomes the baseline, so the next ReportChange does not treat it as a
  // change.
  FLastValue = ParamValue().toString().toStdString();
}

void TPTIntegerProperties::InitFromParam() {
  SetParamValue(QVariant(Q(FParam->DefaultValue)));
}

QVariant TPTCheckBoxProperties::ParamValue() const {
  return RowValue() != nullptr ? *RowValue() : false;
}

bool TPTCheckBoxProperties::Checked() const {
  return ParamValue().toInt() != 0;
}

void TPTCheckBoxProperties::SetChecked(bool checked) {
  // A tick is stored as 1 or 0 and reported at once; the property grid's setData calls this.
  PutIntoRow(checked ? 1 : 0);
  ReportChange();
}

QString TPTComboBoxProperties::DisplayText() const {
  const QString value = ParamValue().toString();
  for (const auto& item : FItems) {
    if (item.Value == value) return item.Caption;
  }
  // A value that matches no item shows an empty cell.
  return {};
}

QWidget* TPTComboBoxProperties::CreateWidget(QWidget* parent, const std::function<void()>& commit) {
  auto* box = new QComboBox(parent);
  for (const auto& item : FItems) box->addItem(item.Caption, item.Value);
  // activated fires only on the user's choice, so picking an item commits straight away.
  QObject::connect(box, &QComboBox::activated, box, [commit] { commit(); });
  return box;
}

void TPTComboBoxProperties::LoadWidget(QWidget* widget) const {
  auto* box = static_cast<QComboBox*>(widget);
  // Blocking signals keeps the loading of a value from counting as a user change. A value that is
  // not in the list leaves the box with no selection.
  QSignalBlocker quiet(box);
  box->setCurrentIndex(box->findData(ParamValue().toString()));
}

void TPTComboBoxProperties::TakeWidget(QWidget* widget) {
  auto* box = static_cast<QComboBox*>(widget);
  // With nothing selected, the row keeps its old value.
  if (box->currentIndex() < 0) return;
  PutIntoRow(ToInteger(box->currentData().toString(), 0));
  ReportChange();
}

void TPTComboBoxProperties::InitFromParam() {
  FItems.clear();
  for (int i = 0; i < FParam->ValueList.ValueCount(); ++i) {
    const TValueItem* choice = FParam->ValueList.GetValues(i);
    // The item list is rebuilt on every init, with captions in the current language, before the
    // default value is set.
    FItems.push_back({Q(choice->Value), Q(choice->PCLabel.CurrLangLabel())});
  }
  TPTIntegerProperties::InitFromParam();
}

QWidget* TPTSpinEditProperties::CreateWidget(QWidget* parent, const std::function<void()>& commit) {
  auto* spin = new QSpinBox(parent);
  // Values outside the definition's range are held to it by the spin box. Every step, typed or
  // arrowed, commits.
  spin->setRange(FMinValue, FMaxValue);
  QObject::connect(spin, &QSpinBox::valueChanged, spin, [commit] { commit(); });
  return spin;
}

void TPTSpinEditProperties::LoadWidget(QWidget* widget) const {
  auto* spin = static_cast<QSpinBox*>(widget);
  QSignalBlocker quiet(spin);
  spin->setValue(ParamValue().toInt());
}

void TPTSpinEditProperties::TakeWidget(QWidget* widget) {
  PutIntoRow(static_cast<QSpinBox*>(widget)->value());
  ReportChange();
}

void TPTSpinEditProperties::InitFromParam() {
  // The minimum and maximum have no empty fallback, so an empty bound throws.
  FMinValue = ToInteger(Q(FParam->MinValue));
  FMaxValue = ToInteger(Q(FParam->MaxValue));
  TPTIntegerProperties::InitFromParam();
}

// ---- text kinds ----

QVariant TPTTextEditProperties::ParamValue() const {
  return RowValue() != nullptr ? RowValue()->toString() : TextWithoutRow();
}

void TPTTextEditProperties::SetParamValue(const QVariant& value) {
  PutIntoRow(RowText(value));
  FLastValue = ParamValue().toString().toStdString();
  FChanged = false;
}

void TPTTextEditProperties::SetRefreshValue(bool refresh) {
  // Text kinds report on refresh only what was typed since the last report, through EndEdit.
  if (refresh) EndEdit();
}

QWidget* TPTTextEditProperties::CreateWidget(QWidget* parent, const std::function<void()>& commit) {
  auto* line = new QLineEdit(parent);
  // A maximum length of 0 leaves the line edit's own default limit.
  if (FMaxLength > 0) line->setMaxLength(FMaxLength);
  QObject::connect(line, &QLineEdit::textEdited, line, [this, commit] {
    MarkTyped();
    // With immediate posting, each keystroke writes the row. The report still waits for EndEdit.
    if (FImmediatePost) commit();
  });
  return line;
}

void TPTTextEditProperties::LoadWidget(QWidget* widget) const {
  auto* line = static_cast<QLineEdit*>(widget);
  const QString text = RowValue() != nullptr ? RowValue()->toString() : QString();
  // The limit holds typing back only: a longer value from the device is shown whole.
  if (line->maxLength() < text.size()) line->setMaxLength(static_cast<int>(text.size()));
  line->setText(text);
}

void TPTTextEditProperties::TakeWidget(QWidget* widget) {
  // Taking the text back does not report it; EndEdit reports when the editor closes or when the
  // grid commits all edits.
  PutIntoRow(RowText(static_cast<QLineEdit*>(widget)->text()));
}

void TPTTextEditProperties::EndEdit() {
  if (!FChanged) return;
  FChanged = false;
  ReportChange();
}

void TPTTextEditProperties::InitFromParam() {
  InitText(true, true);
}

void TPTTextEditProperties::InitText(bool limitLength, bool immediatePost) {
  // For example, a DataLen of 4 allows 8 characters.
  FMaxLength = limitLength ? DataLen() * 2 : 0;
  FImmediatePost = immediatePost;
  SetParamValue(QVariant(Q(FParam->DefaultValue)));
}

QVariant TPTHexEditProperties::ParamValue() const {
  if (RowValue() == nullptr) return TextWithoutRow();
  // For example, with a DataLen of 2, the row text "a1" reads as "00A1". Longer text is not cut.
  return RowValue()->toString().toUpper().rightJustified(DataLen() * 2, '0');
}

void TPTHexEditProperties::InitFromParam() {
  InitText(true, false);
}

QString TPTHexEditProperties::TextWithoutRow() const {
  return QString(DataLen() * 2, '0');
}

std::optional<QString> TPTIPEditProperties::Refusal(QWidget* widget) const {
  const QString text = static_cast<QLineEdit*>(widget)->text();
  // Returning no message accepts the text. The grid then refuses the commit and shows the message.
  if (IsIPv4Text(text.toStdString())) return std::nullopt;
  return Tx(langkey::DM_TIP_InvalidIPAddress);
}

void TPTIPEditProperties::InitFromParam() {
  // IP text has no length limit and is written only when the edit is committed.
  InitText(false, false);
}

QWidget* TPTMemoProperties::CreateWidget(QWidget* parent, const std::function<void()>& /*commit*/) {
  auto* memo = new QPlainTextEdit(parent);
  // The commit callback is not used, so a memo writes back only when the edit is committed.
  QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [this, memo] {
    MarkTyped();
    // A plain text editor has no typing limit of its own.
    if (FMaxLength > 0 && memo->toPlainText().size() > FMaxLength) {
      QSignalBlocker quiet(memo);
      memo->setPlainText(memo->toPlainText().left(FMaxLength));
      memo->moveCursor(QTextCursor::End);
    }
  });
  return memo;
}

void TPTMemoProperties::LoadWidget(QWidget* widget) const {
  auto* memo = static_cast<QPlainTextEdit*>(widget);
  QSignalBlocker quiet(memo);
  memo->setPlainText(ParamValue().toString());
}

void TPTMemoProperties::TakeWidget(QWidget* widget) {
  PutIntoRow(static_cast<QPlainTextEdit*>(widget)->toPlainText());
}

void TPTMemoProperties::InitFromParam() {
  InitText(true, false);
}

// ---- registry ----

namespace {

std::string UpperName(std::string_view name) {
  std::string upper(name);
  // Names are upper-cased byte by byte, so "spinedit" and "SpinEdit" find the same kind.
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

template <class Kind>
TValueEditorRegistry::TFactory Make() {
  return [] { return std::make_unique<Kind>(); };
}

}  // namespace

void TValueEditorRegistry::Register(std::string_view name, TFactory factory) {
  // Registering a name again replaces its factory.
  FKinds[UpperName(name)] = std::move(factory);
}

std::unique_ptr<TPTBaseProperties> TValueEditorRegistry::Create(std::string_view name) const {
  auto found = FKinds.find(UpperName(name));
  // An unknown name gives nullptr, so callers must check the result.
  return found != FKinds.end() ? found->second() : nullptr;
}

const TValueEditorRegistry& ValueEditors() {
  // The registry is built once, on the first call; initialising a function-local static is
  // thread-safe in C++.
  static const TValueEditorRegistry registry = [] {
    TValueEditorRegistry kinds;
    kinds.Register("Label", Make<TPTLabelProperties>());
    kinds.Register("CheckBox", Make<TPTCheckBoxProperties>());
    kinds.Register("ComboBox", Make<TPTComboBoxProperties>());
    kinds.Register("HexEdit", Make<TPTHexEditProperties>());
    kinds.Register("IPEdit", Make<TPTIPEditProperties>());
    kinds.Register("MemoEdit", Make<TPTMemoProperties>());
    kinds.Register("SpinEdit", Make<TPTSpinEditProperties>());
    kinds.Register("TextEdit", Make<TPTTextEditProperties>());
    return kinds;
  }();
  return registry;
}

}  // namespace kvz::ui
