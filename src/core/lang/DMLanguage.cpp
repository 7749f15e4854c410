/*
 * Turns the KVZ_DM_TEXTS list into the text definitions, built once.
 */
#include "lang/DMLanguage.h"

namespace kvz {

const std::vector<TLangTextDef>& DMTextDefs() {
  static const std::vector<TLangTextDef> defs{KVZ_DM_TEXTS(KVZ_LANG_DERIVED_DEF, KVZ_LANG_TEXT_DEF)};
  return defs;
}

}  // namespace kvz
