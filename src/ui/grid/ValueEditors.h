#pragma once

// The editor kinds of the property grid's rows. Each kind is bound to one property or parameter definition
// and to its row, sets itself up from the definition, takes the values the value holder pushes, and reports
// every change the user makes once, with the last reported and the new value as text. The kinds hold the
// settings of their row; the grid creates an editing widget only while a cell is edited.

#include <QString>
#include <QVariant>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "library/ParamValue.h"

class QWidget;

namespace kvz::ui {

class TPropertyGridRow;

using TValueChangeNotifyEvent =
    std::function<void(int ParamID, const std::string& OldValue, const std::string& NewValue)>;

class TPTBaseProperties : public TParamValueControl {
 public:
  // The setup order is fixed: Param, Row, OnValueChange, then InitParam (which needs the first two).
  void SetParam(const TBaseParam* param) { FParam = param; }
  const TBaseParam* Param() const { return FParam; }
  void SetRow(TPropertyGridRow* row) { FRow = row; }
  TPropertyGridRow* Row() const { return FRow; }
  void SetOnValueChange(TValueChangeNotifyEvent handler) { FOnValueChange = std::move(handler); }
  // Setting it sets the editor up from Param. A non-integer limit or default raises EConvertError.
  void SetInitParam(bool init);
  // The row's current value (the kind's own value without a row).
  virtual QVariant ParamValue() const = 0;
  // Puts a value into the row; it becomes the last reported value. Never reports a change.
  virtual void SetParamValue(const QVariant& value) = 0;
  // The value holder's push of a display text.
  void SetParamValue(const std::string& value) override;
  // Setting it reports a change the user made and that was not reported yet (the label ignores it).
  virtual void SetRefreshValue(bool refresh);
  // Each keystroke goes into the row at once; the kinds without typing take every change at once anyway.
  virtual void SetImmediatePost(bool /*immediate*/) {}

  // For the grid: the cell's text, whether it is a tick, the editing widget and its transfer.
  virtual QString DisplayText() const { return ParamValue().toString(); }
  virtual bool IsCheck() const { return false; }
  virtual bool IsEditable() const { return true; }
  // `commit` takes the widget's content into the row at once (the kinds that report every change).
  virtual QWidget* CreateWidget(QWidget* parent, const std::function<void()>& commit) = 0;
  virtual void LoadWidget(QWidget* widget) const = 0;
  // The user's edit in the widget goes into the row, and is reported when the kind reports at every change.
  virtual void TakeWidget(QWidget* widget) = 0;
  // The edit has ended (the widget goes away).
  virtual void EndEdit() {}
  // The text of a refusal of the widget's content; nothing when it may be taken.
  virtual std::optional<QString> Refusal(QWidget* /*widget*/) const { return std::nullopt; }

 protected:
  virtual void InitFromParam() = 0;
  // Reports the current value when it differs from the last reported one.
  void ReportChange();
  void PutIntoRow(const QVariant& value);
  const QVariant* RowValue() const;
  int DataLen() const;

  const TBaseParam* FParam = nullptr;
  TPropertyGridRow* FRow = nullptr;
  TValueChangeNotifyEvent FOnValueChange;
  std::string FLastValue;
};

// A read-only text.
class TPTLabelProperties : public TPTBaseProperties {
 public:
  QVariant ParamValue() const override;
  void SetParamValue(const QVariant& value) override;
  void SetRefreshValue(bool /*refresh*/) override {}
  bool IsEditable() const override { return false; }
  QWidget* CreateWidget(QWidget* /*parent*/, const std::function<void()>& /*commit*/) override {
    return nullptr;
  }
  void LoadWidget(QWidget* /*widget*/) const override {}
  void TakeWidget(QWidget* /*widget*/) override {}

 protected:
  void InitFromParam() override;
};

// An integer value (check box, choice list, spin edit): texts put into the row are read as integers.
class TPTIntegerProperties : public TPTBaseProperties {
 public:
  QVariant ParamValue() const override;
  void SetParamValue(const QVariant& value) override;

 protected:
  void InitFromParam() override;
  virtual QVariant ValueWithoutRow() const { return 0; }
};

// "1" is checked; unchecking reports "0".
class TPTCheckBoxProperties : public TPTIntegerProperties {
 public:
  QVariant ParamValue() const override;
  QString DisplayText() const override { return {}; }
  bool IsCheck() const override { return true; }
  bool Checked() const;
  // The user's tick: reported at once.
  void SetChecked(bool checked);
  QWidget* CreateWidget(QWidget* /*parent*/, const std::function<void()>& /*commit*/) override {
    return nullptr;
  }
  void LoadWidget(QWidget* /*widget*/) const override {}
  void TakeWidget(QWidget* /*widget*/) override {}
};

// A drop-down list of the definition's choices: the value is the choice's value, the caption its label in
// the current language.
class TPTComboBoxProperties : public TPTIntegerProperties {
 public:
  QString DisplayText() const override;
  QWidget* CreateWidget(QWidget* parent, const std::function<void()>& commit) override;
  void LoadWidget(QWidget* widget) const override;
  void TakeWidget(QWidget* widget) override;

 protected:
  void InitFromParam() override;
  QVariant ValueWithoutRow() const override { return -1; }

 private:
  struct TChoice {
    QString Value;
    QString Caption;
  };
  std::vector<TChoice> FItems;
};

// An integer between the definition's limits; every step is reported, as decimal text.
class TPTSpinEditProperties : public TPTIntegerProperties {
 public:
  QWidget* CreateWidget(QWidget* parent, const std::function<void()>& commit) override;
  void LoadWidget(QWidget* widget) const override;
  void TakeWidget(QWidget* widget) override;
  int MinValue() const { return FMinValue; }
  int MaxValue() const { return FMaxValue; }

 protected:
  void InitFromParam() override;

 private:
  int FMinValue = 0;
  int FMaxValue = 0;
};

// Single-line text: typing marks the row changed, the end of the edit reports.
class TPTTextEditProperties : public TPTBaseProperties {
 public:
  QVariant ParamValue() const override;
  void SetParamValue(const QVariant& value) override;
  void SetRefreshValue(bool refresh) override;
  QWidget* CreateWidget(QWidget* parent, const std::function<void()>& commit) override;
  void LoadWidget(QWidget* widget) const override;
  void TakeWidget(QWidget* widget) override;
  void EndEdit() override;
  // Typing limit in characters; 0 for none.
  int MaxLength() const { return FMaxLength; }
  // Each keystroke goes into the row at once (the report still waits for the end of the edit).
  bool ImmediatePost() const { return FImmediatePost; }
  void SetImmediatePost(bool immediate) override { FImmediatePost = immediate; }
  bool Changed() const { return FChanged; }

 protected:
  void InitFromParam() override;
  // The common set-up of the text kinds: the typing limit (the data type's length in hexadecimal digits, or
  // none) and whether each keystroke is posted.
  void InitText(bool limitLength, bool immediatePost);
  virtual QString RowText(const QVariant& value) const { return value.toString(); }
  virtual QString TextWithoutRow() const { return {}; }
  void MarkTyped() { FChanged = true; }

  int FMaxLength = 0;
  bool FImmediatePost = false;
  bool FChanged = false;
};

// Hexadecimal digits in upper case, read padded on the left to the data type's length.
class TPTHexEditProperties : public TPTTextEditProperties {
 public:
  QVariant ParamValue() const override;

 protected:
  void InitFromParam() override;
  QString RowText(const QVariant& value) const override { return value.toString().toUpper(); }
  QString TextWithoutRow() const override;
};

// A dotted IPv4 address; blanks are ignored when the address is checked, 255.255.255.255 is refused.
class TPTIPEditProperties : public TPTTextEditProperties {
 public:
  std::optional<QString> Refusal(QWidget* widget) const override;

 protected:
  void InitFromParam() override;
  QString TextWithoutRow() const override { return "0.0.0.0"; }
};

// Multi-line text.
class TPTMemoProperties : public TPTTextEditProperties {
 public:
  QWidget* CreateWidget(QWidget* parent, const std::function<void()>& commit) override;
  void LoadWidget(QWidget* widget) const override;
  void TakeWidget(QWidget* widget) override;

 protected:
  void InitFromParam() override;
};

// The editor kinds by name; names are compared without regard to letter case.
class TValueEditorRegistry {
 public:
  using TFactory = std::function<std::unique_ptr<TPTBaseProperties>()>;

  void Register(std::string_view name, TFactory factory);
  // A new editor of the kind registered under `name`, or nullptr.
  std::unique_ptr<TPTBaseProperties> Create(std::string_view name) const;

 private:
  std::map<std::string, TFactory> FKinds;
};

// The program's registry, holding the eight kinds.
const TValueEditorRegistry& ValueEditors();

}  // namespace kvz::ui
