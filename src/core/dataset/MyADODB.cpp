/*
 * Keeps an in-memory record set: a field list, the stored records, and one edit buffer that stands
 * in for the current record while it is edited or inserted. Edit, Append and Insert copy a record
 * into the buffer and leave browse state. Post checks required fields, runs BeforePost, moves the
 * buffer back into the stored record and then runs AfterPost; Cancel drops the buffer and removes
 * an inserted record. Each change is announced to the observer, but Observer() hides it while
 * BeginUpdate is in force, and the outermost EndUpdate sends one reset instead. Any move to
 * another record posts first, so a refused post also stops the move.
 */
#include "dataset/MyADODB.h"

#include <algorithm>
#include <utility>

#include "lang/AppLanguageUnit.h"

namespace kvz {

namespace {

// Only the first "%s" takes the label; a text without one comes back unchanged.
std::string FormatWithLabel(std::string text, const std::string& label) {
  const auto place = text.find("%s");
  if (place != std::string::npos) text.replace(place, 2, label);
  return text;
}

}  // namespace

void TMyADODataSet::CreateDataSet(std::vector<TMyField> fields) {
  FFields = std::move(fields);
  EmptyDataSet();
}

void TMyADODataSet::BeginUpdate() {
  // Compares the count before the increment, so only the outermost call announces. It uses
  // FObserver directly because Observer() already returns none once the count is 1.
  if (FUpdateCount++ == 0 && FObserver != nullptr) FObserver->RecordsAboutToReset();
}

void TMyADODataSet::EndUpdate() {
  // Only the call that brings the count back to 0 announces the reset; nested pairs stay silent.
  if (--FUpdateCount == 0 && FObserver != nullptr) FObserver->RecordsReset();
}

void TMyADODataSet::EmptyDataSet() {
  // Inside an update, Observer() is none here, and the outermost EndUpdate sends the reset
  // instead.
  if (TDataSetObserver* observer = Observer()) observer->RecordsAboutToReset();
  FRecords.clear();
  FBuffer.clear();
  // A pending edit is dropped here with no Post, checks or handlers.
  FRecNo = -1;
  FState = TDataSetState::dsBrowse;
  if (TDataSetObserver* observer = Observer()) observer->RecordsReset();
}

// Linear search that returns the first field whose name matches exactly, including case.
int TMyADODataSet::FieldIndex(std::string_view fieldName) const {
  for (size_t i = 0; i < FFields.size(); ++i)
    if (FFields[i].FieldName == fieldName) return static_cast<int>(i);
  return -1;
}

int TMyADODataSet::CheckedFieldIndex(std::string_view fieldName) const {
  const int index = FieldIndex(fieldName);
  // A logic_error, unlike EDataSetError, whose message is meant for the user.
  if (index < 0) throw std::logic_error("record set has no field " + std::string(fieldName));
  return index;
}

const TMyField& TMyADODataSet::FieldByName(std::string_view fieldName) const {
  return FFields[CheckedFieldIndex(fieldName)];
}

TMyField& TMyADODataSet::FieldByName(std::string_view fieldName) {
  return FFields[CheckedFieldIndex(fieldName)];
}

void TMyADODataSet::SetCurrent(int recNo) {
  // RemoveRecord sets FRecNo to -1 first so that this check cannot swallow the announcement.
  if (recNo == FRecNo) return;
  FRecNo = recNo;
  if (TDataSetObserver* observer = Observer()) observer->CurrentChanged(recNo);
}

void TMyADODataSet::PostPending() {
  if (Editing()) Post();
}

void TMyADODataSet::First() {
  MoveTo(0);
}

void TMyADODataSet::Next() {
  // Eof also holds when the set is empty (FRecNo -1), so Next then does nothing.
  if (!Eof()) MoveTo(FRecNo + 1);
}

void TMyADODataSet::MoveTo(int recNo) {
  // Out-of-range targets are clamped: with 3 records, MoveTo(7) goes to 2 and MoveTo(-5) to 0. The
  // post comes before the move, so a throwing post leaves FRecNo unchanged.
  if (FRecords.empty() || recNo == FRecNo) return;
  PostPending();
  SetCurrent(std::clamp(recNo, 0, RecordCount() - 1));
}

bool TMyADODataSet::Locate(std::string_view fieldName, std::string_view text) {
  const int field = CheckedFieldIndex(fieldName);
  for (int recNo = 0; recNo < RecordCount(); ++recNo) {
    // Compares through RecordValue, so the row being edited matches on its buffer. An integer 42
    // matches "42", a Boolean matches "True" or "False", and null matches "".
    if (ValueAsString(RecordValue(recNo, field)) != text) continue;
    MoveTo(recNo);
    return true;
  }
  return false;
}

void TMyADODataSet::StartInsert(int recNo) {
  PostPending();
  if (TDataSetObserver* observer = Observer()) observer->RecordAboutToInsert(recNo);
  // The new record holds one null per field. Append and Insert have already posted, so the
  // PostPending above is then a no-op.
  FRecords.insert(FRecords.begin() + recNo, TRecord(FFields.size()));
  FBuffer = FRecords[recNo];
  FState = TDataSetState::dsInsert;
  // Current before the views hear of it (a filtered view keeps the record being edited in sight), and
  // announced as current even when it takes the old current's place.
  FRecNo = recNo;
  if (TDataSetObserver* observer = Observer()) {
    observer->RecordInserted(recNo);
    observer->CurrentChanged(recNo);
  }
  // Runs in insert state, so the handler can fill in defaults with SetValue.
  if (OnNewRecord) OnNewRecord();
}

void TMyADODataSet::Append() {
  PostPending();
  StartInsert(RecordCount());
}

void TMyADODataSet::Insert() {
  PostPending();
  // FRecNo is read after the post. With no current record, the new row goes to index 0.
  StartInsert(FRecNo < 0 ? 0 : FRecNo);
}

void TMyADODataSet::Edit() {
  // While already editing, the buffer is kept as it is, so typed changes survive a repeated Edit.
  if (Editing() || FRecNo < 0) return;
  FBuffer = FRecords[FRecNo];
  FState = TDataSetState::dsEdit;
}

void TMyADODataSet::CheckRequiredFields() const {
  for (size_t i = 0; i < FFields.size(); ++i) {
    // Reads the edit buffer and refuses on the first required null field in field order. Typed
    // blank text counts as null, because FieldValueFromText turns it into null.
    if (FFields[i].AllowEmpty || !kvz::IsNull(FBuffer[i])) continue;
    throw EDataSetError(FormatWithLabel(LangText(langkey::DB_InputFieldValue), FFields[i].Title()));
  }
}

void TMyADODataSet::Post() {
  if (!Editing()) return;
  // The checks and BeforePost run before the buffer moves, so a throw from either leaves the edit
  // state and the buffer untouched.
  CheckRequiredFields();
  if (BeforePost) BeforePost();
  FRecords[FRecNo] = std::move(FBuffer);
  FBuffer.clear();
  FState = TDataSetState::dsBrowse;
  // Announced after the return to browse state, so the view redraws from the stored record.
  if (TDataSetObserver* observer = Observer()) observer->RecordChanged(FRecNo);
  if (AfterPost) AfterPost();
}

void TMyADODataSet::Cancel() {
  if (!Editing()) return;
  const bool inserted = FState == TDataSetState::dsInsert;
  FBuffer.clear();
  FState = TDataSetState::dsBrowse;
  if (!inserted) {
    // Redraws the row from the stored values that the buffer had been hiding.
    if (TDataSetObserver* observer = Observer()) observer->RecordChanged(FRecNo);
    return;
  }
  // Only the inserted placeholder is removed here; the delete handlers do not run.
  RemoveRecord(FRecNo);
}

void TMyADODataSet::RemoveRecord(int recNo) {
  if (TDataSetObserver* observer = Observer()) observer->RecordAboutToRemove(recNo);
  FRecords.erase(FRecords.begin() + recNo);
  if (TDataSetObserver* observer = Observer()) observer->RecordRemoved(recNo);
  // Forces SetCurrent to announce even when the index stays the same. For example, removing index
  // 0 of 3 makes 0 current (the former record 1), and removing index 2 of 3 makes 1 current.
  FRecNo = -1;
  SetCurrent(FRecords.empty() ? -1 : std::min(recNo, RecordCount() - 1));
}

void TMyADODataSet::Delete() {
  // Deleting a record not yet posted is a Cancel, with no delete handlers.
  if (FState == TDataSetState::dsInsert) return Cancel();
  if (FRecNo < 0) return;
  // Runs before any state change, so a throw leaves the record and any edit in place.
  if (BeforeDelete) BeforeDelete();
  FBuffer.clear();
  FState = TDataSetState::dsBrowse;
  RemoveRecord(FRecNo);
  if (AfterDelete) AfterDelete();
}

const TFieldValue& TMyADODataSet::Value(std::string_view fieldName) const {
  static const TFieldValue null;
  // With no current record this gives null without checking the field name.
  if (FRecNo < 0) return null;
  return RecordValue(FRecNo, CheckedFieldIndex(fieldName));
}

void TMyADODataSet::SetValue(std::string_view fieldName, TFieldValue value) {
  if (!Editing()) throw std::logic_error("record set is not in edit mode");
  const int field = CheckedFieldIndex(fieldName);
  FBuffer[field] = std::move(value);
  // Lets views redraw the cell from the buffer, whose record is FRecNo.
  if (TDataSetObserver* observer = Observer()) observer->RecordChanged(FRecNo);
}

void TMyADODataSet::SetText(std::string_view fieldName, std::string_view text) {
  // If the text is refused with EConvertError, the buffer stays unchanged.
  SetValue(fieldName, FieldValueFromText(FieldByName(fieldName), text));
}

const TFieldValue& TMyADODataSet::RecordValue(int recNo, int fieldIndex) const {
  // Both at() calls throw std::out_of_range for a bad record or field index.
  const TRecord& record = Editing() && recNo == FRecNo ? FBuffer : FRecords.at(recNo);
  return record.at(fieldIndex);
}

std::string TMyADODataSet::DisplayText(int recNo, int fieldIndex) const {
  return FieldDisplayText(FFields.at(fieldIndex), RecordValue(recNo, fieldIndex));
}

void TMyADODataSet::SetRecordValue(int recNo, int fieldIndex, TFieldValue value) {
  // The value is copied here because it is moved into the buffer below.
  FRecords.at(recNo).at(fieldIndex) = value;
  // The row being edited shows the page's write too, without losing the user's typing in other cells.
  if (Editing() && recNo == FRecNo) FBuffer.at(fieldIndex) = std::move(value);
  if (TDataSetObserver* observer = Observer()) observer->RecordChanged(recNo);
}

}  // namespace kvz
