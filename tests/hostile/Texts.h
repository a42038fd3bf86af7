// The texts the hostile suites expect in Setup.exe's dialogs, as code page 1251 bytes; those
// the end-to-end scenarios expect as well are theirs.
#pragma once

#include <string>

#include "rtl/Cp1251Literal.h"
#include "tests/e2e/Texts.h"

namespace hostile {

inline const std::string kTitle = e2e::kAppTitle;
using e2e::kArchiveInitFailed;  // with the dot the error report adds
using e2e::kBadSignature;
using e2e::kCannotCreateFolder;
using e2e::kWarningCaption;
RTL_CP1251_TEXT(kExeFolderTooLong,
                "Слишком длинный путь к каталогу программы установки. Перенесите её вместе с "
                "файлом данных в каталог с более коротким путём.");
RTL_CP1251_TEXT(kOptionsNotFound, "Не найден файл \r\noptions.setup.txt");
// A program file renamed to a Cyrillic name, and the title its messages get from it.
RTL_CP1251_TEXT(kCyrillicProgramFile, "УСТАНОВКА.EXE");
RTL_CP1251_TEXT(kCyrillicProgramTitle, "Установка");

}  // namespace hostile
