// The installer's texts that the scenarios expect, as code page 1251 bytes.
#pragma once

#include "rtl/Cp1251Literal.h"

namespace e2e {

RTL_CP1251_TEXT(kGameName, "Игра");
RTL_CP1251_TEXT(kDemoName, "Демо-программа");
RTL_CP1251_TEXT(kProgramFilesGame, "C:\\Program Files\\Игра");
RTL_CP1251_TEXT(kNoDataFile, "Не обнаружен файл с данными.");
RTL_CP1251_TEXT(kBadSignature, "Неверная сигнатура архива");
// The report adds the dot.
RTL_CP1251_TEXT(kArchiveInitFailed, "Ошибка иницилизации архива.");
RTL_CP1251_TEXT(kCannotCreateFolder, "Невозможно создать каталог");
RTL_CP1251_TEXT(kBrowseTitle, "Выберите каталог");  // the folder picker's title

inline constexpr char kAppTitle[] = "Setup";  // from Setup.exe; also the design caption
inline constexpr char kWarningCaption[] = "Warning";

}  // namespace e2e
