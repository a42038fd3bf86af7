// Texts of the installer window and its messages, as code page 1251 bytes.
#pragma once

#include "rtl/Cp1251Literal.h"

namespace installer {

inline constexpr const char kDesignCaption[] = "Setup";

RTL_CP1251_TEXT(kInstallCaption, "Установить");
RTL_CP1251_TEXT(kCloseCaption, "Выход");
RTL_CP1251_TEXT(kDirSelCaption, "Выбрать");
RTL_CP1251_TEXT(kGoDirCaption, "Перейти в каталог с программой после установки");
RTL_CP1251_TEXT(kProcessCaption, "Процесс установки:");
RTL_CP1251_TEXT(kBoldTitleCaption, "Установка  программы");  // two spaces
// Followed by the Install button's caption in double quotation marks.
RTL_CP1251_TEXT(kTitlePrefix, "Укажите каталог и нажмите кнопку ");  // ends in a space
RTL_CP1251_TEXT(kDirProgCaption, "Каталог программы:");

RTL_CP1251_TEXT(kNoDataFile, "Не обнаружен файл с данными.");
// Instead of kNoDataFile when the program's own folder is too long for the ANSI calls to search.
RTL_CP1251_TEXT(kExeFolderTooLong,
                "Слишком длинный путь к каталогу программы установки. Перенесите её вместе с "
                "файлом данных в каталог с более коротким путём.");
RTL_CP1251_TEXT(kCannotCreateFolder, "Невозможно создать каталог");
RTL_CP1251_TEXT(kBrowseTitle, "Выберите каталог");

// A distribution's Setup.exe and its own archive (the pin): the archive's file name, or the
// entry's name, in place of %s.
RTL_CP1251_TEXT(kPinnedDataMissing, "Не обнаружен файл с данными %s");
RTL_CP1251_TEXT(kPinnedDataChanged, "Файл с данными %s повреждён или подменён");
RTL_CP1251_TEXT(kPinnedEntryChanged, "Файл %s в архиве повреждён или подменён");
// After kPinnedEntryChanged when the file written from that entry could not be removed: its
// full path in place of %s.
RTL_CP1251_TEXT(kPinnedEntryStays,
                "Не удалось удалить файл %s, он остался на диске неполным: удалите его");

// The options resource and its keys.
inline constexpr const char kOptionsResource[] = "options.setup.txt";
inline constexpr const char kNameKey[] = "name";
inline constexpr const char kDirInstallKey[] = "dir_install";
inline constexpr const char kDataMask[] = "*.dat";

}  // namespace installer
