// The property grid and its value editors: kinds found by name in any letter case, each kind set up from its
// definition, a user's edit reported once with old and new text and carried by the value holder to its
// device form, a refused IP address, category rows and read-only rows.

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "UiTestSupport.h"
#include "common/ConvertError.h"
#include "grid/PropertyGrid.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

// Tests for the property grid, whose value editors are made by kind name through the
// ValueEditors() registry. PropertyGridTest owns the grid, the parameter definitions, the value
// holders and the list of reported edits; init clears all of these before every test and every
// data row. AddRow wires a row as the device editors do it: the editor reads its TParam, the
// holder points at the editor, and each reported edit is recorded and then pushed into the holder
// with SetValueStr. A test then makes an edit in one of several ways (keys, a model setData, an
// emitted combo signal or CommitEdits). It checks the report, the holder's text and device form,
// and what the cell shows.
struct TReport {
  int ID;
  std::string Old, New;
};

// The data type is given by reference and by its ID. The ENU label "Item <id>" serves as the
// caption.
TParam MakeParam(int id, const TDPType& type, std::string defaultValue) {
  TParam param;
  param.ID = id;
  param.DPType.Set(&type, type.ID);
  param.DefaultValue = std::move(defaultValue);
  param.PCLabel.SetLabels("ENU", "Item " + std::to_string(id));
  return param;
}

// The device form is raw bytes, so it is compared as hex text; a device form of "0A" is one byte.
QString Hex(const std::string& bytes) {
  return QString::fromStdString(BytesToHex(bytes));
}

}  // namespace

class PropertyGridTest : public QObject {
  Q_OBJECT

  test::TScriptedUser User;
  TDPType Bool{0, "Bool", "", "", 1, true};
  TDPType Byte{2, "Byte", "", "", 1, true};
  // With this two-byte type the hex editor takes 4 characters, and a default of "1" shows as
  // "0001".
  TDPType Hex2{19, "Hex", "", "", 2, true};
  TDPType Ip{25, "IP", "", "", 15, true};
  // With this type the text editor's MaxLength is 16 and it posts at once, unlike the hex editor.
  TDPType Text8{26, "Text", "", "", 8, false};

  std::unique_ptr<TPropertyGrid> Grid;
  // The reporting lambda keeps the holder's address and definitions are handed over by address.
  // Both are therefore stored behind unique_ptr, so their addresses stay fixed as the vectors
  // grow.
  std::vector<std::unique_ptr<TParam>> Params;
  std::vector<std::unique_ptr<TParamValueItem>> Values;
  std::vector<TReport> Reports;

  // One row set up as the device editors do it, with a value holder that takes every report.
  TPropertyGridRow& AddRow(const char* kind, TParam param, bool editable = true) {
    Params.push_back(std::make_unique<TParam>(std::move(param)));
    const TParam* definition = Params.back().get();
    auto& category = Grid->Model().Categories().empty() ? Grid->AddCategory("Group", 1)
                                                        : *Grid->Model().Categories().back();
    TPropertyGridRow& row = Grid->AddRow(category, "Item", ValueEditors().Create(kind), editable);
    Values.push_back(std::make_unique<TParamValueItem>(definition));
    TParamValueItem* value = Values.back().get();
    value->Control = &row.Editor();
    value->LoadDefault();
    row.Editor().SetParam(definition);
    row.Editor().SetRow(&row);
    row.Editor().SetOnValueChange([this, value](int id, const std::string& old, const std::string& now) {
      Reports.push_back({id, old, now});
      value->SetValueStr(now);
    });
    row.Editor().SetInitParam(true);
    return row;
  }

  // Making the cell current opens its editor. The widget returned is null if the cell has no open
  // editor, which is why the callers check it.
  QWidget* OpenEditor(const TPropertyGridRow& row) {
    const QModelIndex index = Grid->Model().IndexOf(row);
    Grid->setCurrentIndex(index);  // the grid edits the current cell at once
    return Grid->indexWidget(index);
  }

  // Replaces the cell's text the way a user does, then ends the edit with Return.
  void TypeInto(const TPropertyGridRow& row, const QString& text) {
    auto* line = qobject_cast<QLineEdit*>(OpenEditor(row));
    QVERIFY(line != nullptr);
    // Selecting all makes the typed text replace the cell's text rather than add to it.
    line->selectAll();
    QTest::keyClicks(line, text);
    QTest::keyClick(line, Qt::Key_Return);
    QCoreApplication::processEvents();  // Return ends the edit through the event loop
  }

 private slots:
  // Runs before each test function and before each data row. The grid is shown, activated and
  // exposed because the tests send key clicks to its editor widgets.
  void init() {
    Grid = std::make_unique<TPropertyGrid>();
    Params.clear();
    Values.clear();
    Reports.clear();
    User.Messages.clear();
    Grid->resize(500, 400);
    Grid->show();
    Grid->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(Grid.get()));
  }

  // Names differ from the registry's only in letter case; "DateEdit" and the empty name must give
  // no editor.
  void registryFindsKindsInAnyLetterCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::newRow("Label") << "Label"
                           << "TPTLabelProperties";
    QTest::newRow("checkbox") << "checkbox"
                              << "TPTCheckBoxProperties";
    QTest::newRow("COMBOBOX") << "COMBOBOX"
                              << "TPTComboBoxProperties";
    QTest::newRow("hexEdit") << "hexEdit"
                             << "TPTHexEditProperties";
    QTest::newRow("IpEdit") << "IpEdit"
                            << "TPTIPEditProperties";
    QTest::newRow("MemoEdit") << "MemoEdit"
                              << "TPTMemoProperties";
    QTest::newRow("spinedit") << "spinedit"
                              << "TPTSpinEditProperties";
    QTest::newRow("TextEdit") << "TextEdit"
                              << "TPTTextEditProperties";
    QTest::newRow("unknown") << "DateEdit"
                             << "";
    QTest::newRow("empty") << ""
                           << "";
  }
  void registryFindsKindsInAnyLetterCase() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    auto editor = ValueEditors().Create(name.toStdString());
    // typeid gives the editor's dynamic type. Its name is compiler-specific, so the test checks
    // only that it contains the class name.
    const QString found = editor ? QString(typeid(*editor).name()) : QString();
    QVERIFY2(kind.isEmpty() ? found.isEmpty() : found.contains(kind), qPrintable(found));
  }

  void eachKindTakesItsSettingsFromTheDefinition() {
    auto& hex = static_cast<TPTHexEditProperties&>(AddRow("HexEdit", MakeParam(1, Hex2, "1")).Editor());
    QCOMPARE(hex.MaxLength(), 4);
    QVERIFY(!hex.ImmediatePost());
    QCOMPARE(hex.ParamValue().toString(), QString("0001"));  // padded to the data type's length

    auto& text = static_cast<TPTTextEditProperties&>(AddRow("TextEdit", MakeParam(2, Text8, "abc")).Editor());
    QCOMPARE(text.MaxLength(), 16);
    QVERIFY(text.ImmediatePost());
    auto& ip = static_cast<TPTTextEditProperties&>(AddRow("IPEdit", MakeParam(3, Ip, "10.0.0.1")).Editor());
    // The IP editor's MaxLength is 0 even though its data type's length is 15.
    QCOMPARE(ip.MaxLength(), 0);

    TParam spinParam = MakeParam(4, Byte, "");
    spinParam.MinValue = "0";
    spinParam.MaxValue = "10";
    auto& spin = static_cast<TPTSpinEditProperties&>(AddRow("SpinEdit", spinParam).Editor());
    QCOMPARE(spin.MinValue(), 0);
    QCOMPARE(spin.MaxValue(), 10);
    QCOMPARE(spin.ParamValue().toInt(), 0);  // an empty default is 0
    auto* box = qobject_cast<QSpinBox*>(OpenEditor(*spin.Row()));
    QVERIFY(box != nullptr);
    QCOMPARE(box->maximum(), 10);

    // Without a row each kind gives its own empty value.
    const std::pair<const char*, QVariant> empties[] = {{"Label", QString()},
                                                        {"CheckBox", false},
                                                        {"ComboBox", -1},
                                                        {"HexEdit", QString("0000")},
                                                        {"IPEdit", QString("0.0.0.0")},
                                                        {"MemoEdit", QString()},
                                                        {"SpinEdit", 0},
                                                        {"TextEdit", QString()}};
    // One definition with an empty default serves every kind; the HexEdit entry's "0000" follows
    // from this two-byte type.
    TParam unbound = MakeParam(9, Hex2, "");
    for (const auto& [kind, empty] : empties) {
      auto editor = ValueEditors().Create(kind);
      editor->SetParam(&unbound);
      QCOMPARE(editor->ParamValue(), empty);
    }
  }

  void integerKindsRefuseNonIntegerNumbers() {
    TParam param = MakeParam(1, Byte, "1");
    param.MinValue = "0";
    // A maximum that is not an integer fails when the spin editor sets itself up, not when the
    // definition is made.
    param.MaxValue = "ten";
    auto spin = ValueEditors().Create("SpinEdit");
    spin->SetParam(&param);
    QVERIFY_THROWS_EXCEPTION(EConvertError, spin->SetInitParam(true));
    auto check = ValueEditors().Create("CheckBox");
    check->SetParam(&param);
    // A check box's value must be an integer too, so "on" is refused.
    QVERIFY_THROWS_EXCEPTION(EConvertError, check->SetParamValue(std::string("on")));
  }

  void aUserEditIsReportedAndReachesTheDeviceForm_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("action");  // typed text, "choose N", "untick" or "spin up twice"
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<QString>("cell");    // what the grid shows afterwards
    QTest::addColumn<QString>("device");  // the holder's device form in hexadecimal
    QTest::newRow("hex pads") << "HexEdit"
                              << "a"
                              << "0000"
                              << "000A"
                              << "000A"
                              << "000A";
    QTest::newRow("text") << "TextEdit"
                          << "door"
                          << "abc"
                          << "door"
                          << "door"
                          << "646F6F72";
    QTest::newRow("ip") << "IPEdit"
                        << "10.0.0.2"
                        << "192.168.1.1"
                        << "10.0.0.2"
                        << "10.0.0.2" << Hex("010.000.000.002");
    QTest::newRow("memo") << "MemoEdit"
                          << "note"
                          << ""
                          << "note"
                          << "note"
                          << "6E6F7465";
    QTest::newRow("combo") << "ComboBox"
                           << "choose 2"
                           << "0"
                           << "2"
                           << "Auto"
                           << "02";
    QTest::newRow("check") << "CheckBox"
                           << "untick"
                           << "1"
                           << "0"
                           << ""
                           << "00";
    QTest::newRow("spin stops at max") << "SpinEdit"
                                       << "spin up twice"
                                       << "9"
                                       << "10"
                                       << "10"
                                       << "0A";
  }
  void aUserEditIsReportedAndReachesTheDeviceForm() {
    QFETCH(QString, kind);
    QFETCH(QString, action);
    QFETCH(QString, oldValue);
    QFETCH(QString, newValue);
    QFETCH(QString, cell);
    QFETCH(QString, device);
    // Each kind gets its own data type and default; the map's defaults match the rows' old values.
    const std::map<QString, std::pair<const TDPType*, std::string>> types = {
        {"HexEdit", {&Hex2, "0000"}}, {"TextEdit", {&Text8, "abc"}}, {"IPEdit", {&Ip, "192.168.1.1"}},
        {"MemoEdit", {&Text8, ""}},   {"ComboBox", {&Byte, "0"}},    {"CheckBox", {&Bool, "1"}},
        {"SpinEdit", {&Byte, "9"}}};
    const auto& [type, defaultValue] = types.at(kind);
    TParam param = MakeParam(7, *type, defaultValue);
    param.MinValue = "0";
    param.MaxValue = "10";
    // Three choices, 0 Off, 1 On and 2 Auto, used by the combo box and ignored by the other kinds.
    for (auto [value, caption] : {std::pair{"0", "Off"}, {"1", "On"}, {"2", "Auto"}}) {
      TValueItem choice{value, {}, {}};
      choice.PCLabel.SetLabels("ENU", caption);
      param.ValueList.Add(choice);
    }
    TPropertyGridRow& row = AddRow(kind.toLatin1().constData(), param);
    const QModelIndex index = Grid->Model().IndexOf(row);

    if (action == "choose 2") {
      auto* box = qobject_cast<QComboBox*>(OpenEditor(row));
      QCOMPARE(box->itemText(2), QString("Auto"));
      // setCurrentIndex alone does not emit activated, which Qt emits only for a user's choice, so
      // the signal is emitted by hand.
      box->setCurrentIndex(2);
      emit box->activated(2);
    } else if (action == "untick") {
      QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
      // The check box is unticked through the model, the way a click on the cell would change it.
      QVERIFY(Grid->model()->setData(index, Qt::Unchecked, Qt::CheckStateRole));
    } else if (action == "spin up twice") {
      auto* spin = qobject_cast<QSpinBox*>(OpenEditor(row));
      QTest::keyClick(spin, Qt::Key_Up);
      QTest::keyClick(spin, Qt::Key_Up);
    } else if (kind == "MemoEdit") {
      // Return would add a line break in a QPlainTextEdit, so the memo's edit is ended by
      // CommitEdits instead.
      QTest::keyClicks(qobject_cast<QPlainTextEdit*>(OpenEditor(row)), action);
      Grid->CommitEdits();
    } else {
      TypeInto(row, action);
    }

    QCOMPARE(int(Reports.size()), 1);
    QCOMPARE(Reports[0].ID, 7);
    QCOMPARE(QString::fromStdString(Reports[0].Old), oldValue);
    QCOMPARE(QString::fromStdString(Reports[0].New), newValue);
    QCOMPARE(QString::fromStdString(Values[0]->ValueStr()), newValue);
    QCOMPARE(Hex(Values[0]->GetCommValueStr()), device);
    // A second commit after the report must not report the same edit again.
    Grid->CommitEdits();
    QCOMPARE(index.data().toString(), cell);
    QCOMPARE(int(Reports.size()), 1);  // reported once, never again
  }

  void aPushedValueIsNotAUserChange() {
    TPropertyGridRow& row = AddRow("TextEdit", MakeParam(1, Text8, "abc"));
    // A value pushed from the device form updates the cell without counting as a user edit.
    Values[0]->SetCommValueStr("from dev");
    QCOMPARE(Grid->Model().IndexOf(row).data().toString(), QString("from dev"));
    // Opening and leaving the row without typing reports nothing.
    QTest::keyClick(qobject_cast<QLineEdit*>(OpenEditor(row)), Qt::Key_Return);
    QCoreApplication::processEvents();
    Grid->CommitEdits();
    QVERIFY(Reports.empty());
  }

  void anOpenEditIsReportedByRefresh() {
    TPropertyGridRow& row = AddRow("HexEdit", MakeParam(1, Hex2, "0000"));
    auto* line = qobject_cast<QLineEdit*>(OpenEditor(row));
    line->selectAll();
    QTest::keyClicks(line, "ff");
    // An open edit is not reported while it is being typed; the report comes from CommitEdits,
    // with "ff" padded to "00FF".
    QVERIFY(Reports.empty());
    Grid->CommitEdits();
    QCOMPARE(int(Reports.size()), 1);
    QCOMPARE(Reports[0].New, std::string("00FF"));
  }

  void anInvalidIPAddressIsRefusedAndTheUserStaysInTheRow_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("out of range") << "10.0.0.256" << false;
    QTest::newRow("broadcast") << "255.255.255.255" << false;
    QTest::newRow("letters") << "router" << false;
    // A blank inside the address is accepted and reported exactly as typed.
    QTest::newRow("blank inside") << "10.0. 0.9" << true;
  }
  void anInvalidIPAddressIsRefusedAndTheUserStaysInTheRow() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    TPropertyGridRow& row = AddRow("IPEdit", MakeParam(1, Ip, "10.0.0.1"));
    TypeInto(row, typed);
    const QModelIndex index = Grid->Model().IndexOf(row);
    if (accepted) {
      QVERIFY(User.Messages.empty());
      QCOMPARE(int(Reports.size()), 1);
      QCOMPARE(QString::fromStdString(Reports[0].New), typed);  // reported as typed, blank included
      return;
    }
    // A refused address brings one message. The cell keeps its old value, and the editor stays
    // open with the refused text in it.
    QCOMPARE(User.MessageTexts(), QStringList{"Invalid IP Address"});
    QVERIFY(Reports.empty());
    QCOMPARE(index.data().toString(), QString("10.0.0.1"));
    auto* line = qobject_cast<QLineEdit*>(Grid->indexWidget(index));
    QVERIFY(line != nullptr);  // still editing
    QCOMPARE(line->text(), typed);
  }

  void categoryRowsAndReadOnlyRows() {
    TPropertyGridCategory& network = Grid->AddCategory("Network", 10);
    // The label row is wired by hand, with no holder and no report handler.
    TPropertyGridRow& label = Grid->AddRow(network, "Type", ValueEditors().Create("Label"));
    TParam typeParam = MakeParam(2, Text8, "IM-7");
    label.Editor().SetParam(&typeParam);
    label.Editor().SetRow(&label);
    label.Editor().SetInitParam(true);
    // This helper row joins "Network", the last category, and is made read-only.
    AddRow("TextEdit", MakeParam(3, Text8, "x"), false);

    const QModelIndex category = Grid->Model().IndexOf(network);
    QCOMPARE(category.data().toString(), QString("Network"));
    QCOMPARE(Grid->model()->rowCount(category), 2);
    QVERIFY(Grid->isExpanded(category));
    QVERIFY(!(category.flags() & Qt::ItemIsEditable));
    const QModelIndex labelCell = Grid->Model().IndexOf(label);
    QCOMPARE(labelCell.data().toString(), QString("IM-7"));
    QCOMPARE(labelCell.siblingAtColumn(0).data().toString(), QString("Type"));
    QVERIFY(!(labelCell.flags() & Qt::ItemIsEditable));
    // Row 1 under the category is the read-only text row; its value cell must not be editable.
    QVERIFY(!(Grid->model()->index(1, 1, category).flags() & Qt::ItemIsEditable));
    label.SetCaption("Device type");
    QCOMPARE(labelCell.siblingAtColumn(0).data().toString(), QString("Device type"));
  }

  void enterMovesOnOnlyWhereTheGridMovesOn_data() {
    QTest::addColumn<bool>("moves");
    QTest::addColumn<int>("key");
    QTest::newRow("Enter moves on") << true << int(Qt::Key_Return);
    QTest::newRow("Tab moves on") << true << int(Qt::Key_Tab);
    QTest::newRow("Enter stays") << false << int(Qt::Key_Return);
    QTest::newRow("Tab stays") << false << int(Qt::Key_Tab);
  }
  void enterMovesOnOnlyWhereTheGridMovesOn() {
    QFETCH(bool, moves);
    QFETCH(int, key);
    // With cell navigation off, Return or Tab still ends the edit but leaves the focus on the same
    // row.
    Grid->SetCellNavigation(moves);
    TPropertyGridRow& first = AddRow("TextEdit", MakeParam(1, Text8, "a"));
    // Moving on here means crossing into the next category.
    Grid->AddCategory("Second", 2);  // the next row is under another category
    TPropertyGridRow& second = AddRow("TextEdit", MakeParam(2, Text8, "b"));
    auto* line = qobject_cast<QLineEdit*>(OpenEditor(first));
    QTest::keyClicks(line, "x");
    QTest::keyClick(line, Qt::Key(key));
    QCoreApplication::processEvents();
    QCOMPARE(int(Reports.size()), 1);  // the edit is taken either way
    QCOMPARE(Grid->FocusedRow(), moves ? &second : &first);
  }

  void rowsAreFoundAndMarkedInEveryCategory() {
    // Rows of several categories, each found at its own place; a mark shows in both cells of its row only.
    std::vector<TPropertyGridRow*> rows;
    for (int c = 0; c < 3; ++c) {
      TPropertyGridCategory& category = Grid->AddCategory("Group " + QString::number(c), c);
      for (int r = 0; r < 3; ++r)
        rows.push_back(&Grid->AddRow(category, "Item", ValueEditors().Create("Label")));
    }
    // Nine rows in three categories: row i is row i % 3 under category i / 3, so rows[4] is row 1
    // of category 1.
    for (int i = 0; i < int(rows.size()); ++i) {
      const QModelIndex index = Grid->Model().IndexOf(*rows[i]);
      QCOMPARE(index.row(), i % 3);
      QCOMPARE(index.parent().row(), i / 3);
      QCOMPARE(Grid->Model().RowOf(index), rows[i]);
    }
    TPropertyGridRow& marked = *rows[4];
    marked.SetBold(true);
    marked.SetToolTip("Refused");
    for (int column : {0, 1}) {
      const QModelIndex cell = Grid->Model().IndexOf(marked, column);
      QVERIFY(cell.data(Qt::FontRole).value<QFont>().bold());
      QCOMPARE(cell.data(Qt::ToolTipRole).toString(), QString("Refused"));
      // rows[5], the next row in the same category, must keep the normal font and no tool tip.
      const QModelIndex other = Grid->Model().IndexOf(*rows[5], column);
      QVERIFY(!other.data(Qt::FontRole).value<QFont>().bold());
      QVERIFY(other.data(Qt::ToolTipRole).isNull());
    }
    marked.SetBold(false);
    QVERIFY(!Grid->Model().IndexOf(marked).data(Qt::FontRole).value<QFont>().bold());
  }
};

KVZ_UI_TEST_MAIN(PropertyGridTest)
#include "test_propertygrid.moc"
