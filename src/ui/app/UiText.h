#pragma once

// Every visible text comes from the language catalogue by key; the windows use it as QString.

#include <QString>

#include <string_view>

#include "lang/AppLanguageUnit.h"

namespace kvz::ui {

inline QString Tx(std::string_view key) {
  return QString::fromStdString(std::string(LangText(key)));
}

}  // namespace kvz::ui
