kvz_add_fuzz(langfile ${CMAKE_CURRENT_LIST_DIR}/LangFileFuzz.cpp kvz_lang)
