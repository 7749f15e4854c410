#pragma once

// The pieces every family of named texts shares, and the texts of the data-set layer behind the editing
// grids (DB_* keys).

#include <string>
#include <string_view>
#include <vector>

// Each family is one list: DERIVED(key) for a text whose default is its key read as words
// (DerivedDefaultText), TEXT(key, default) for a text whose default is written out. The list gives both the
// key constants and the compiled-in defaults, so a key cannot be declared without its default.
#define KVZ_DB_TEXTS(DERIVED, TEXT)                                                                         \
  TEXT(DB_NoSupportFieldType, "Unsupported Field type!")                                                    \
  TEXT(DB_DataSumError, "Checksum error!")                                                                  \
  TEXT(DB_Null, "Empty")                                                                                    \
  TEXT(DB_Yes, "Yes")                                                                                       \
  TEXT(DB_No, "No")                                                                                         \
  TEXT(DB_FieldEmptyError, "Field [%s] can't empty")                                                        \
  TEXT(DB_FieldGeZeroError, "Field [%s] can't less than zero")                                              \
  TEXT(DB_FieldGTZeroError, "Field [%s] must large than zero")                                              \
  TEXT(DB_FieldLEZeroError, "Field [%s] can't large than zero")                                             \
  TEXT(DB_FieldLTZeroError, "Field [%s] must less than zero")                                               \
  TEXT(DB_FieldNEZeroError, "Field [%s] can't equal to zero")                                               \
  TEXT(DB_FieldEQZeroError, "Field [%s] must be zero")                                                      \
  TEXT(DB_FieldRangError, "Field [%s] illegal range of input")                                              \
  TEXT(DB_FullInputError, "Field [%s] Insufficient digits or chars")                                        \
  TEXT(DB_CharInputError, "Field [%s] Illegal char included")                                               \
  TEXT(DB_InvalidateIntegerInput, "Wrong format digits!")                                                   \
  TEXT(DB_InvalidateValue, "Illegal input!")                                                                \
  TEXT(DB_InvalidTimeString, "Time format illegal!")                                                        \
  TEXT(DB_InvalidDateTimeString, "Date format illegal!")                                                    \
  TEXT(DB_BooleanNull, "Null")                                                                              \
  TEXT(DB_BooleanFalse, "False")                                                                            \
  TEXT(DB_BooleanTrue, "True")                                                                              \
  TEXT(DB_InputFieldValue, "Please input field [%s]")                                                       \
  TEXT(DB_SaveDataError, "Save Error!")                                                                     \
  TEXT(DB_DataModifyedByOtherProgram, "Can't save for the reason of being modified by another application") \
  TEXT(DB_ModifyedRecord, "Modify record")                                                                  \
  TEXT(DB_AddRecord, "Add a new record")                                                                    \
  TEXT(DB_DelRecord, "Delete record")

namespace kvz {

// One named text: its key and its compiled-in default.
struct TLangTextDef {
  std::string_view Key;
  std::string Default;
};

// The default of a DERIVED text: the key after its family prefix ("APP_", "App_", "DM_") and an optional
// kind ("Btn_", "Menu_", "Label_", "Hint_", "Language_", "Tip_", any letter case), "_" read as a blank and a
// blank put between a small letter and a following capital: "APP_Btn_SelectAll" is "Select All".
std::string DerivedDefaultText(std::string_view key);

// Turn a family list into its TLangTextDef entries: KVZ_DB_TEXTS(KVZ_LANG_DERIVED_DEF, KVZ_LANG_TEXT_DEF).
#define KVZ_LANG_DERIVED_DEF(key) TLangTextDef{#key, DerivedDefaultText(#key)},
#define KVZ_LANG_TEXT_DEF(key, text) TLangTextDef{#key, text},

// The DB_* texts in their declared order.
const std::vector<TLangTextDef>& DBTextDefs();

}  // namespace kvz
