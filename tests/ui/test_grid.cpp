// The grid adapter every editing page uses: cells show what the record set holds, typed text goes through
// the record set's checks, leaving a row posts it, a refused post keeps the user on the row, and sorting or
// filtering never changes the record set's order.

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QToolButton>

#include "UiTestSupport.h"
#include "app/WindowMemory.h"
#include "grid/DBGrid.h"
#include "grid/ProgressDelegate.h"

using namespace kvz;
using namespace kvz::ui;

namespace {

TMyField Field(std::string name, TFieldKind kind, int size = 0) {
  TMyField field;
  field.FieldName = std::move(name);
  field.Kind = kind;
  field.Size = size;
  return field;
}

// The share of the rectangle's pixels that have the colour's hue and are clearly coloured.
double HueShare(const QImage& image, const QRect& rect, const QColor& color) {
  int matching = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y)
    for (int x = rect.left(); x <= rect.right(); ++x) {
      const QColor pixel = image.pixelColor(x, y);
      matching += pixel.hsvSaturation() > 80 && std::abs(pixel.hsvHue() - color.hsvHue()) < 20 ? 1 : 0;
    }
  return static_cast<double>(matching) / (rect.width() * rect.height());
}

}  // namespace

class GridTest : public QObject {
  Q_OBJECT

  test::TScriptedUser User;
  TMyADODataSet Set;
  std::unique_ptr<TDBGrid> Grid;
  QStringList Posted;

  QModelIndex Cell(int row, const std::string& field) const {
    return Grid->model()->index(row, Grid->Model().ColumnOf(field));
  }

 private slots:
  void init() {
    TMyField name = Field("Name", TFieldKind::fkWideString, 4);
    name.DisplayLabel = "Name";
    name.AllowEmpty = false;
    Set.CreateDataSet({Field("Selected", TFieldKind::fkBoolean), Field("NodeID", TFieldKind::fkInteger, 4),
                       name, Field("NodeType", TFieldKind::fkInteger),
                       Field("State", TFieldKind::fkInteger)});
    for (auto [id, text] : {std::pair{12345, "B"}, std::pair{7, "A"}}) {
      Set.Append();
      Set.SetValue("NodeID", id);
      Set.SetValue("Name", std::string(text));
      Set.SetValue("NodeType", int32_t{0});
      Set.Post();
    }
    Posted.clear();
    Set.AfterPost = [this] { Posted << QString::fromStdString(Set.AsString("Name")); };
    Grid = std::make_unique<TDBGrid>(Set);
    TGridColumn select{"Selected", "Select", TColumnEditor::ceCheck};
    select.DirectWrite = true;
    Grid->SetColumns(
        {select,
         {"NodeID", "Node ID"},
         {"Name", "Name"},
         {"NodeType", "Type", TColumnEditor::ceChoice, {{int32_t{0}, "None"}, {int32_t{4}, "Door"}}},
         {"State", "State", TColumnEditor::ceState, {{int32_t{1}, "Online"}, {int32_t{2}, "Offline"}}}});
    Grid->resize(600, 300);
    Grid->show();
  }

  void cellsShowTheRecordSet() {
    QCOMPARE(Cell(0, "NodeID").data().toString(), QString("12345"));  // a long value is never cut
    QCOMPARE(Cell(0, "NodeType").data().toString(), QString("None"));
    QCOMPARE(Cell(0, "Selected").data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    Set.SetRecordValue(1, Set.FieldIndex("State"), int32_t{2});
    QCOMPARE(Cell(1, "State").data().toString(), QString("Offline"));
    QVERIFY(!(Cell(1, "State").flags() & Qt::ItemIsEditable));
  }

  void aTickIsWrittenWithoutEditingTheRow() {
    QVERIFY(Grid->model()->setData(Cell(1, "Selected"), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(Set.State(), TDataSetState::dsBrowse);
    QVERIFY(ValueAsBoolean(Set.RecordValue(1, Set.FieldIndex("Selected"))));
  }

  void typedTextIsCheckedAndLeavingTheRowPostsIt() {
    QVERIFY(!Grid->model()->setData(Cell(0, "NodeID"), "12a"));
    QCOMPARE(User.MessageTexts(), QStringList{"Wrong format digits!"});
    QVERIFY(Grid->model()->setData(Cell(0, "Name"), "Gate   "));
    QVERIFY(Grid->model()->setData(Cell(0, "NodeType"), "4"));
    QCOMPARE(Cell(0, "NodeType").data().toString(), QString("Door"));
    QCOMPARE(Set.State(), TDataSetState::dsEdit);
    QVERIFY(Posted.isEmpty());
    Grid->setCurrentIndex(Cell(1, "Name"));
    QCOMPARE(Posted, QStringList{"Gate"});
    QCOMPARE(Set.RecNo(), 1);
  }

  void aRefusedPostKeepsTheUserOnTheRow() {
    Grid->setCurrentIndex(Cell(0, "Name"));
    QVERIFY(Grid->model()->setData(Cell(0, "Name"), "   "));
    Grid->setCurrentIndex(Cell(1, "Name"));
    QCOMPARE(User.MessageTexts().last(), QString("Please input field [Name]"));
    QTRY_COMPARE(Grid->currentIndex().row(), 0);
    QCOMPARE(Set.RecNo(), 0);
    QCOMPARE(Set.State(), TDataSetState::dsEdit);
    QVERIFY(Posted.isEmpty());
  }

  void sortingAndFilteringKeepTheRecordOrder() {
    Grid->sortByColumn(Grid->Model().ColumnOf("Name"), Qt::AscendingOrder);
    QCOMPARE(Grid->RecordOfRow(0), 1);
    Grid->SetFilterText("b");
    QCOMPARE(Grid->model()->rowCount(), 1);
    QCOMPARE(Grid->RecordOfRow(0), 0);
    Grid->SetFilterText("");
    Set.Append();  // a new record shows and becomes the current row
    QCOMPARE(Grid->model()->rowCount(), 3);
    QCOMPARE(Grid->RecordOfRow(Grid->currentIndex().row()), 2);
    Set.Cancel();
    QCOMPARE(Grid->model()->rowCount(), 2);
  }

  // The row being added or edited stays in sight whatever the filter, so its refused post can be mended.
  void theRowBeingEditedShowsThroughTheFilter() {
    Grid->SetFilterText("b");
    Set.Append();
    QCOMPARE(Grid->RecordOfRow(Grid->currentIndex().row()), 2);
    QVERIFY(!RunAction([&] { Set.Post(); }));  // the name is required
    QCOMPARE(Grid->model()->rowCount(), 2);
    QVERIFY(Grid->Model().setData(Grid->Model().index(2, Grid->Model().ColumnOf("Name")), "C"));
    QVERIFY(RunAction([&] { Set.Post(); }));
    QCOMPARE(Grid->model()->rowCount(), 1);  // posted, it follows the filter again
    Set.MoveTo(0);
    Set.Edit();
    QVERIFY(Grid->Model().setData(Grid->Model().index(0, Grid->Model().ColumnOf("Name")), "D"));
    QCOMPARE(Grid->model()->rowCount(), 1);
    QCOMPARE(Grid->RecordOfRow(0), 0);
    Set.Cancel();
  }

  void aFillInOneUpdateResetsTheViewOnce() {
    QSignalSpy inserted(&Grid->Model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&Grid->Model(), &QAbstractItemModel::modelReset);
    Set.BeginUpdate();
    Set.EmptyDataSet();
    for (int i = 0; i < 3; ++i) {
      Set.Append();
      Set.SetValue("Name", std::string("N") + char('0' + i));
      Set.Post();
    }
    QCOMPARE(reset.count(), 0);
    Set.EndUpdate();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QCOMPARE(Grid->model()->rowCount(), 3);
    QCOMPARE(Cell(2, "Name").data().toString(), QString("N2"));
  }

  void aColumnMayOfferEachRowItsOwnChoices() {
    const std::vector<TGridChoice> first{{int32_t{0}, "Zero"}};
    const std::vector<TGridChoice> second{{int32_t{0}, "Nil"}, {int32_t{4}, "Four"}};
    Grid->Model().Column("NodeType").RowChoices = [&](int recNo) -> const std::vector<TGridChoice>& {
      return recNo == 0 ? first : second;
    };
    // Sorted by name, record 1 ("A") shows first: its cell and its editor keep record 1's choices.
    const int type = Grid->Model().ColumnOf("NodeType");
    Grid->sortByColumn(Grid->Model().ColumnOf("Name"), Qt::AscendingOrder);
    QCOMPARE(Grid->model()->index(0, type).data().toString(), QString("Nil"));
    QCOMPARE(Grid->model()->index(1, type).data().toString(), QString("Zero"));
    std::unique_ptr<QWidget> editor(
        Grid->itemDelegate()->createEditor(Grid->viewport(), {}, Grid->model()->index(0, type)));
    auto* box = qobject_cast<QComboBox*>(editor.get());
    QVERIFY(box != nullptr);
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->itemText(1), QString("Four"));
  }

  // A marked cell shows its colour, icon and tip through the model's roles; the mark follows the record,
  // not the view row, and refreshing the column tells the view.
  void aMarkedCellShowsItsMark() {
    TGridColumn& name = Grid->Model().Column("Name");
    name.Mark = [this](int recNo) -> std::optional<TCellMark> {
      if (ValueAsString(Set.RecordValue(recNo, Set.FieldIndex("Name"))) != "A") return std::nullopt;
      return TCellMark{Qt::yellow, {}, "Twice"};
    };
    QSignalSpy changed(&Grid->Model(), &QAbstractItemModel::dataChanged);
    Grid->Model().RefreshColumn("Name");
    QCOMPARE(changed.count(), 1);
    Grid->sortByColumn(Grid->Model().ColumnOf("Name"), Qt::AscendingOrder);  // "A" (record 1) first
    const int column = Grid->Model().ColumnOf("Name");
    QCOMPARE(Grid->model()->index(0, column).data(Qt::ToolTipRole).toString(), QString("Twice"));
    QCOMPARE(Grid->model()->index(0, column).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::yellow));
    QVERIFY(!Grid->model()->index(1, column).data(Qt::ToolTipRole).isValid());
    QCOMPARE(Grid->model()->index(0, column).data().toString(), QString("A"));  // the text is untouched
  }

  // A button of a cell editor closes the editor and calls the column with the record, never the view row;
  // the cell cannot be typed over.
  void aCellButtonCallsTheColumnWithItsRecord() {
    std::vector<std::pair<int, int>> presses;
    TGridColumn& name = Grid->Model().Column("Name");
    name.Buttons = {QIcon(), QIcon()};
    name.OnButton = [&](int recNo, int button) { presses.emplace_back(recNo, button); };
    Grid->sortByColumn(Grid->Model().ColumnOf("Name"), Qt::AscendingOrder);  // "A" (record 1) first
    const QModelIndex cell = Grid->model()->index(0, Grid->Model().ColumnOf("Name"));
    Grid->setCurrentIndex(cell);
    Grid->edit(cell);
    auto* text = Grid->viewport()->findChild<QLineEdit*>();
    QVERIFY(text != nullptr && text->isReadOnly());
    QCOMPARE(text->text(), QString("A"));
    Grid->viewport()->findChild<QToolButton*>("CellButton1")->click();
    QVERIFY(presses.empty());  // runs once the editor is gone
    QTRY_COMPARE(presses.size(), size_t{1});
    QCOMPARE(presses.front(), std::make_pair(1, 1));
    QCOMPARE(Set.State(), TDataSetState::dsBrowse);  // closing the editor wrote nothing
  }

  // The bar fills as far as the value (held to 0..100), in green unless a mark colours it.
  void aProgressColumnDrawsABarPerRow() {
    const int column = Grid->Model().ColumnOf("NodeID");
    Grid->setItemDelegateForColumn(column, new TProgressDelegate(Grid.get()));
    Grid->setColumnWidth(column, 200);
    Grid->Model().Column("NodeID").Mark = [](int recNo) -> std::optional<TCellMark> {
      if (recNo != 1) return std::nullopt;
      return TCellMark{Qt::red, {}, {}};
    };
    Set.SetRecordValue(1, Set.FieldIndex("NodeID"), int32_t{40});
    const QImage image = Grid->viewport()->grab().toImage();
    const QRect full = Grid->visualRect(Grid->model()->index(0, column));  // 12345, drawn as 100
    const QRect part = Grid->visualRect(Grid->model()->index(1, column));
    const QColor green = TProgressDelegate::NormalColor();
    QVERIFY(HueShare(image, full, green) > 0.6);
    QCOMPARE(HueShare(image, part, green), 0.0);
    const QRect leftHalf = part.adjusted(0, 0, -part.width() / 2, 0);
    const QRect rightHalf = part.adjusted(part.width() / 2, 0, 0, 0);
    QVERIFY(HueShare(image, leftHalf, Qt::red) > 0.5);
    QVERIFY(HueShare(image, rightHalf, Qt::red) < 0.1);
  }

  // A width the user sets is kept, in the settings file, for every grid of the same columns.
  void columnWidthsTheUserSetAreRemembered() {
    QTemporaryDir folder;
    const std::string ini = folder.filePath("kv-zerevur.ini").toStdString();
    WindowMemory().Load(ini);
    const int fitted = Grid->columnWidth(1);
    const std::vector<TGridColumn> columns{{"Selected", "Select"},
                                           {"NodeID", "Node ID"},
                                           {"Name", "Name"},
                                           {"NodeType", "Type"},
                                           {"State", "State"}};
    Grid->setColumnWidth(2, 300);  // the program's own change is not remembered
    TDBGrid before(Set);
    before.SetColumns(columns);
    QVERIFY(before.columnWidth(2) != 300);
    // The user drags the border after the second column 77 pixels to the right.
    QHeaderView* header = Grid->horizontalHeader();
    const QPoint border(header->sectionViewportPosition(1) + fitted - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(header->viewport(), border + QPoint(77, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, border + QPoint(77, 0));
    QCOMPARE(Grid->columnWidth(1), fitted + 77);
    QVERIFY(!WindowMemory().Save());

    WindowMemory().Load(ini);  // as the next start reads it
    TDBGrid same(Set);
    same.SetColumns(columns);
    QCOMPARE(same.columnWidth(1), fitted + 77);
    TDBGrid other(Set);
    other.SetColumns({{"NodeID", "Node ID"}, {"Name", "Name"}});
    QVERIFY(other.columnWidth(0) != fitted + 77);
    WindowMemory().Load(folder.filePath("none.ini").toStdString());  // the other tests fit their columns
  }

  void cleanup() {
    Grid.reset();
    User.Messages.clear();
  }
};

KVZ_UI_TEST_MAIN(GridTest)
#include "test_grid.moc"
