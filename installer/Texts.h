// Texts of the installer window and its messages, as code page 1251 bytes.
#pragma once

namespace installer {

inline constexpr const char kDesignCaption[] = "Setup";

inline constexpr const char kInstallCaption[] =
    "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xE8\xF2\xFC";                        // Установить
inline constexpr const char kCloseCaption[] = "\xC2\xFB\xF5\xEE\xE4";  // Выход
inline constexpr const char kDirSelCaption[] = "\xC2\xFB\xE1\xF0\xE0\xF2\xFC";  // Выбрать
inline constexpr const char kGoDirCaption[] =
    "\xCF\xE5\xF0\xE5\xE9\xF2\xE8 \xE2 \xEA\xE0\xF2\xE0\xEB\xEE\xE3 \xF1 "
    "\xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xEE\xE9 "
    "\xEF\xEE\xF1\xEB\xE5 \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8";  // Перейти в каталог с программой
                                                                  // после установки
inline constexpr const char kProcessCaption[] =
    "\xCF\xF0\xEE\xF6\xE5\xF1\xF1 \xF3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE8:";  // Процесс установки:
inline constexpr const char kBoldTitleCaption[] =
    "\xD3\xF1\xF2\xE0\xED\xEE\xE2\xEA\xE0  \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB";  // Установка
                                                                                   // программы (two
                                                                                   // spaces)
// Followed by the Install button's caption in double quotation marks.
inline constexpr const char kTitlePrefix[] =
    "\xD3\xEA\xE0\xE6\xE8\xF2\xE5 \xEA\xE0\xF2\xE0\xEB\xEE\xE3 \xE8 \xED\xE0\xE6\xEC\xE8\xF2\xE5 "
    "\xEA\xED\xEE\xEF\xEA\xF3 ";  // "Укажите каталог и нажмите кнопку " (ends in a space)
inline constexpr const char kDirProgCaption[] =
    "\xCA\xE0\xF2\xE0\xEB\xEE\xE3 \xEF\xF0\xEE\xE3\xF0\xE0\xEC\xEC\xFB:";  // Каталог программы:

inline constexpr const char kNoDataFile[] =
    "\xCD\xE5 \xEE\xE1\xED\xE0\xF0\xF3\xE6\xE5\xED \xF4\xE0\xE9\xEB \xF1 "
    "\xE4\xE0\xED\xED\xFB\xEC\xE8.";  // Не обнаружен файл с данными.
inline constexpr const char kCannotCreateFolder[] =
    "\xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xF1\xEE\xE7\xE4\xE0\xF2\xFC "
    "\xEA\xE0\xF2\xE0\xEB\xEE\xE3";  // Невозможно создать каталог
inline constexpr const char kBrowseTitle[] =
    "\xC2\xFB\xE1\xE5\xF0\xE8\xF2\xE5 \xEA\xE0\xF2\xE0\xEB\xEE\xE3";  // Выберите каталог

// The options resource and its keys.
inline constexpr const char kOptionsResource[] = "options.setup.txt";
inline constexpr const char kNameKey[] = "name";
inline constexpr const char kDirInstallKey[] = "dir_install";
inline constexpr const char kDataMask[] = "*.dat";

}  // namespace installer
