#include "ui/ui_language.h"

#include "resources/resource.h"

namespace velmora {

namespace {

// The LANGUAGE of each column's block in velmora.rc.
constexpr LANGID kColumnLanguages[kTextColumns] = {
    MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT),
    MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US),
};

}  // namespace

// A string table resource holds 16 strings; the title's block stands for
// the whole table.
TextColumn ShownColumn(HINSTANCE instance) {
  const wchar_t* block = MAKEINTRESOURCEW(IDS_TITLE / 16 + 1);
  const HRSRC picked = FindResourceW(instance, block, RT_STRING);
  for (int column = 0; column < kTextColumns; ++column) {
    if (picked && picked == FindResourceExW(instance, RT_STRING, block, kColumnLanguages[column])) {
      return static_cast<TextColumn>(column);
    }
  }
  return kEnglishColumn;
}

}  // namespace velmora
