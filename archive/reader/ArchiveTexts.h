// Messages of the archive layer, as code page 1251 bytes.
#pragma once

#include "rtl/Cp1251Literal.h"

namespace dat {

RTL_CP1251_TEXT(kBadSignature, "Неверная сигнатура архива");
RTL_CP1251_TEXT(kArchiveInitError, "Ошибка иницилизации архива");
RTL_CP1251_TEXT(kFileNotFound, "Не найден файл ");  // ends in a space

}  // namespace dat
