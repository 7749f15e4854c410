#pragma once

// The in-memory record set behind every editing grid. A page fills it from the model, a grid edits it one
// row at a time, and the page's after-post and after-delete handlers carry posted rows into the model. It is
// a working copy: nothing reaches the model unless a handler writes it.

#include <cstddef>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "dataset/MyField.h"

namespace kvz {

// A post refused by the record set's own checks (a required field left empty). The message is the user's.
class EDataSetError : public std::runtime_error {
 public:
  explicit EDataSetError(const std::string& message) : std::runtime_error(message) {}
};

enum class TDataSetState { dsBrowse, dsEdit, dsInsert };

// Told of every change of the rows, so a view can follow without reading the whole set again.
class TDataSetObserver {
 public:
  virtual ~TDataSetObserver() = default;
  // Each structural change is announced before and after it happens, as views need.
  virtual void RecordsAboutToReset() = 0;
  virtual void RecordsReset() = 0;
  virtual void RecordAboutToInsert(int recNo) = 0;
  virtual void RecordInserted(int recNo) = 0;
  virtual void RecordAboutToRemove(int recNo) = 0;
  virtual void RecordRemoved(int recNo) = 0;
  virtual void RecordChanged(int recNo) = 0;
  virtual void CurrentChanged(int /*recNo*/) {}
};

class TMyADODataSet {
 public:
  using TRecord = std::vector<TFieldValue>;
  using THandler = std::function<void()>;

  // Fixes the field list and empties the set.
  void CreateDataSet(std::vector<TMyField> fields);
  // Removes every record (a fill starts with it); the field list stays.
  void EmptyDataSet();

  const std::vector<TMyField>& Fields() const { return FFields; }
  int FieldIndex(std::string_view fieldName) const;  // -1 when there is no such field
  const TMyField& FieldByName(std::string_view fieldName) const;
  TMyField& FieldByName(std::string_view fieldName);

  int RecordCount() const { return static_cast<int>(FRecords.size()); }
  bool IsEmpty() const { return FRecords.empty(); }
  int RecNo() const { return FRecNo; }  // -1 when empty
  TDataSetState State() const { return FState; }
  bool Editing() const { return FState != TDataSetState::dsBrowse; }

  // Moving to another record first posts the one being edited (its checks may refuse the move).
  void First();
  void Next();
  bool Eof() const { return FRecNo < 0 || FRecNo >= RecordCount() - 1; }
  void MoveTo(int recNo);
  // Moves to the first record whose field shows `text` (as AsString reads it); false leaves the position.
  bool Locate(std::string_view fieldName, std::string_view text);

  // Append adds a record at the end, Insert before the current one; both start editing it and run the
  // new-record handler. Edit starts editing the current record. Post checks and writes the record; Cancel
  // drops the changes (and an inserted record).
  void Append();
  void Insert();
  void Edit();
  void Post();
  void Cancel();
  void Delete();

  // The value of a field of the current record (the edit buffer while editing).
  const TFieldValue& Value(std::string_view fieldName) const;
  std::string AsString(std::string_view fieldName) const { return ValueAsString(Value(fieldName)); }
  int32_t AsInteger(std::string_view fieldName) const { return ValueAsInteger(Value(fieldName)); }
  bool AsBoolean(std::string_view fieldName) const { return ValueAsBoolean(Value(fieldName)); }
  bool IsNull(std::string_view fieldName) const { return kvz::IsNull(Value(fieldName)); }
  // Writes a field of the record being edited.
  void SetValue(std::string_view fieldName, TFieldValue value);
  void Clear(std::string_view fieldName) { SetValue(fieldName, {}); }
  // Takes typed text into a field of the record being edited (see FieldValueFromText).
  void SetText(std::string_view fieldName, std::string_view text);

  // Any record, for views: the edit buffer for the record being edited, else the stored record.
  const TFieldValue& RecordValue(int recNo, int fieldIndex) const;
  std::string DisplayText(int recNo, int fieldIndex) const;
  // Writes a stored record directly, with no edit state, checks or handlers: the page's own writes (an
  // online state, a tick) that are neither validated nor carried into the model.
  void SetRecordValue(int recNo, int fieldIndex, TFieldValue value);

  // The events pages handle. A before-post or before-delete handler refuses by throwing; the record then
  // stays as it was (in editing, or not deleted).
  THandler OnNewRecord, BeforePost, AfterPost, BeforeDelete, AfterDelete;

  void SetObserver(TDataSetObserver* observer) { FObserver = observer; }
  // Many changes as one (a page filling thousands of rows): the observer hears nothing in between and one
  // reset at the outermost EndUpdate.
  void BeginUpdate();
  void EndUpdate();

 private:
  int CheckedFieldIndex(std::string_view fieldName) const;
  void CheckRequiredFields() const;
  void StartInsert(int recNo);
  void PostPending();
  void SetCurrent(int recNo);
  void RemoveRecord(int recNo);
  // The observer to tell now: none while an update runs.
  TDataSetObserver* Observer() const { return FUpdateCount == 0 ? FObserver : nullptr; }

  std::vector<TMyField> FFields;
  std::vector<TRecord> FRecords;
  TRecord FBuffer;  // the record being edited
  int FRecNo = -1;
  TDataSetState FState = TDataSetState::dsBrowse;
  TDataSetObserver* FObserver = nullptr;
  int FUpdateCount = 0;
};

// Keeps the record set in one update (BeginUpdate ... EndUpdate) for its lifetime.
class TDataSetUpdate {
 public:
  explicit TDataSetUpdate(TMyADODataSet& dataSet) : FDataSet(dataSet) { FDataSet.BeginUpdate(); }
  ~TDataSetUpdate() { FDataSet.EndUpdate(); }
  TDataSetUpdate(const TDataSetUpdate&) = delete;
  TDataSetUpdate& operator=(const TDataSetUpdate&) = delete;

 private:
  TMyADODataSet& FDataSet;
};

}  // namespace kvz
