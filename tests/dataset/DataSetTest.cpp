/*
 * Tests field text conversion and the in-memory data set. FieldValueFromText turns typed text into
 * a held value for each field kind. It trims trailing blanks from wide strings, holds blank text
 * as null, and replaces characters that an 8-bit field cannot hold. Text that is no 32-bit integer
 * makes it throw EConvertError. FieldDisplayText turns a held value back into cell text; integer
 * zero shows empty except in plain-integer fields. The fixture builds a four-field set with two
 * posted rows, and its tests check the order of Post, Cancel, Delete, Locate and direct record
 * writes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CodePage.h"
#include "common/ConvertError.h"
#include "dataset/MyADODB.h"

namespace kvz {
namespace {

// Sets only the name, kind and label; every other member of TMyField keeps its default.
TMyField Field(std::string name, TFieldKind kind, std::string label = {}) {
  TMyField field;
  field.FieldName = std::move(name);
  field.Kind = kind;
  field.DisplayLabel = std::move(label);
  return field;
}

struct TextCase {
  TFieldKind Kind;
  std::string Typed;
  TFieldValue Held;
  std::string Shown;
};

TEST(FieldText, TypedTextIsTakenAndShown) {
  // Each case holds a kind, the typed text, the expected held value and the shown text; empty
  // braces stand for null. Trailing blanks go but leading ones stay, as "  Lead" shows. Zero in an
  // fkInteger field is held as 0 but shown empty, while fkPlainInteger shows it.
  const std::vector<TextCase> cases = {
      {TFieldKind::fkWideString, "Lobby   ", std::string("Lobby"), "Lobby"},
      {TFieldKind::fkWideString, "   ", {}, ""},
      {TFieldKind::fkWideString, "", {}, ""},
      {TFieldKind::fkWideString, "  Lead", std::string("  Lead"), "  Lead"},
      {TFieldKind::fkWideString, "Дом 1", std::string("Дом 1"), "Дом 1"},
      // 8-bit fields keep what the code page holds and replace the rest.
      {TFieldKind::fkString, "Café", std::string("Café"), "Café"},
      {TFieldKind::fkString, "Дом 1 ", std::string("??? 1"), "??? 1"},
      {TFieldKind::fkInteger, "12", int32_t{12}, "12"},
      {TFieldKind::fkInteger, "0", int32_t{0}, ""},
      {TFieldKind::fkInteger, "", {}, ""},
      {TFieldKind::fkInteger, "-7", int32_t{-7}, "-7"},
      {TFieldKind::fkInteger, "2147483647", int32_t{2147483647}, "2147483647"},
      {TFieldKind::fkPlainInteger, "0", int32_t{0}, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    const TMyField field = Field("F", c.Kind);
    const TFieldValue held = FieldValueFromText(field, c.Typed);
    EXPECT_EQ(held, c.Held);
    // Feeding the held value back through FieldDisplayText checks both directions with one case.
    EXPECT_EQ(FieldDisplayText(field, held), c.Shown);
  }
}

TEST(FieldText, IntegerCellRefusesWhatIsNoInteger) {
  const TMyField field = Field("F", TFieldKind::fkInteger);
  // The texts cover letters, a decimal, values one past the 32-bit range on either side, and hex
  // notation.
  for (const std::string typed : {"12a", "a", "1.5", "2147483648", "-2147483649", "0x10"}) {
    SCOPED_TRACE(typed);
    try {
      FieldValueFromText(field, typed);
      // This line is reached only if no exception was thrown.
      FAIL() << "accepted";
    } catch (const EConvertError& error) {
      EXPECT_STREQ(error.what(), "Wrong format digits!");
    }
  }
}

TEST(FieldText, BooleansShowTheirTexts) {
  TMyField field = Field("F", TFieldKind::fkBoolean);
  EXPECT_EQ(FieldDisplayText(field, {}), "Null");
  EXPECT_EQ(FieldDisplayText(field, true), "Yes");
  EXPECT_EQ(FieldDisplayText(field, false), "No");
  field.CustomDisplayTrue = "On";
  EXPECT_EQ(FieldDisplayText(field, true), "On");
}

class DataSetTest : public ::testing::Test {
 protected:
  // Two wide-string fields are required and carry labels, which the "Please input field" messages
  // use; ID and Count may stay empty.
  void SetUp() override {
    TMyField number = Field("BuildingNo", TFieldKind::fkWideString, "No.");
    number.AllowEmpty = false;
    TMyField name = Field("BuildingName", TFieldKind::fkWideString, "Name");
    name.AllowEmpty = false;
    Set.CreateDataSet(
        {Field("ID", TFieldKind::fkString), number, name, Field("Count", TFieldKind::fkInteger)});
    for (const char* no : {"1", "2"}) {
      Set.Append();
      Set.SetText("ID", std::string("B") + no);
      Set.SetText("BuildingNo", no);
      Set.SetText("BuildingName", std::string("House ") + no);
      Set.Post();
    }
  }

  // Gives the message of an EDataSetError thrown by Post, or empty text when the post goes
  // through; exceptions of any other type pass on to the test.
  std::string PostError() {
    try {
      Set.Post();
    } catch (const EDataSetError& error) {
      return error.what();
    }
    return {};
  }

  TMyADODataSet Set;
};

TEST_F(DataSetTest, RequiredFieldsAreCheckedInFieldOrderBeforeThePagesCheck) {
  bool pageChecked = false;
  Set.BeforePost = [&] { pageChecked = true; };
  Set.Append();
  // The message names the field's display label, not its field name.
  EXPECT_EQ(PostError(), "Please input field [No.]");
  Set.SetText("BuildingNo", "3");
  EXPECT_EQ(PostError(), "Please input field [Name]");
  // BeforePost is not reached while a required field is missing, and the row stays in insert
  // state.
  EXPECT_FALSE(pageChecked);
  EXPECT_EQ(Set.State(), TDataSetState::dsInsert);
  // Blanks alone are held as null, so they still count as empty.
  Set.SetText("BuildingName", "   ");
  EXPECT_EQ(PostError(), "Please input field [Name]");
  Set.SetText("BuildingName", "Annex");
  EXPECT_EQ(PostError(), "");
  EXPECT_TRUE(pageChecked);
  EXPECT_EQ(Set.RecordCount(), 3);
  EXPECT_EQ(Set.AsString("BuildingName"), "Annex");
}

TEST_F(DataSetTest, ARefusedPostKeepsTheRowInEditingAndTheStoredRecordUnchanged) {
  Set.First();
  Set.Edit();
  Set.SetText("BuildingName", "Renamed");
  // The handler's exception comes out of Post unchanged.
  Set.BeforePost = [] { throw std::runtime_error("duplicate"); };
  EXPECT_THROW(Set.Post(), std::runtime_error);
  EXPECT_EQ(Set.State(), TDataSetState::dsEdit);
  EXPECT_EQ(Set.AsString("BuildingName"), "Renamed");
  // Leaving the row posts it; a refusal keeps the position.
  EXPECT_THROW(Set.MoveTo(1), std::runtime_error);
  // RecNo is zero-based, so the refused move left the row at the first record.
  EXPECT_EQ(Set.RecNo(), 0);
  Set.Cancel();
  // Cancel brings back the stored value that was there before the edit.
  EXPECT_EQ(Set.AsString("BuildingName"), "House 1");
}

TEST_F(DataSetTest, ZeroIsShownEmptyAfterAPost) {
  Set.First();
  Set.Edit();
  Set.SetText("Count", "0");
  Set.Post();
  // The stored value is integer 0, yet the cell text is empty, following the fkInteger display
  // rule.
  EXPECT_TRUE(Set.Value("Count") == TFieldValue(int32_t{0}));
  EXPECT_EQ(Set.DisplayText(0, Set.FieldIndex("Count")), "");
}

TEST_F(DataSetTest, CancelOfAnInsertRemovesTheRecord) {
  Set.First();
  // Insert places the new row at the current position, so the count rises to 3 while RecNo stays
  // 0; Cancel removes the row and B1 is current again.
  Set.Insert();
  EXPECT_EQ(Set.RecordCount(), 3);
  EXPECT_EQ(Set.RecNo(), 0);
  Set.Cancel();
  EXPECT_EQ(Set.RecordCount(), 2);
  EXPECT_EQ(Set.AsString("ID"), "B1");
}

TEST_F(DataSetTest, DeleteRunsItsHandlersAndCanBeRefused) {
  std::vector<std::string> events;
  Set.BeforeDelete = [&] { events.push_back("before " + Set.AsString("ID")); };
  Set.AfterDelete = [&] { events.push_back("after"); };
  Set.First();
  Set.Delete();
  // BeforeDelete still sees the row being deleted; afterwards the next row, B2, becomes current.
  EXPECT_EQ(events, (std::vector<std::string>{"before B1", "after"}));
  EXPECT_EQ(Set.AsString("ID"), "B2");
  Set.BeforeDelete = [] { throw std::runtime_error("no"); };
  // A throwing BeforeDelete stops the delete, so one record remains.
  EXPECT_THROW(Set.Delete(), std::runtime_error);
  EXPECT_EQ(Set.RecordCount(), 1);
}

TEST_F(DataSetTest, LocateFindsARecordByItsText) {
  EXPECT_TRUE(Set.Locate("ID", "B2"));
  EXPECT_EQ(Set.RecNo(), 1);
  // A failed Locate keeps the current position.
  EXPECT_FALSE(Set.Locate("ID", "B9"));
  EXPECT_EQ(Set.RecNo(), 1);
}

TEST_F(DataSetTest, ThePagesOwnWritesSkipChecksAndKeepTheUsersTyping) {
  int posts = 0;
  Set.AfterPost = [&] { ++posts; };
  Set.First();
  Set.Edit();
  Set.SetText("BuildingName", "Typing");
  // SetRecordValue writes by row and field index; the row under edit takes the new Count and keeps
  // the name the user typed.
  Set.SetRecordValue(0, Set.FieldIndex("Count"), int32_t{2});
  EXPECT_EQ(Set.AsString("BuildingName"), "Typing");
  EXPECT_EQ(Set.AsInteger("Count"), 2);
  Set.SetRecordValue(1, Set.FieldIndex("BuildingName"), TFieldValue{});
  // Neither write posts, so AfterPost never ran, and row 1's required name can be set to null
  // without any check.
  EXPECT_EQ(posts, 0);
  EXPECT_TRUE(kvz::IsNull(Set.RecordValue(1, Set.FieldIndex("BuildingName"))));
}

}  // namespace
}  // namespace kvz
