// Messages of the archive layer, as code page 1251 bytes.
#pragma once

namespace dat {

inline constexpr const char kBadSignature[] =
    "\xCD\xE5\xE2\xE5\xF0\xED\xE0\xFF \xF1\xE8\xE3\xED\xE0\xF2\xF3\xF0\xE0 \xE0\xF0\xF5\xE8\xE2\xE0";  // Неверная сигнатура архива
inline constexpr const char kArchiveInitError[] =
    "\xCE\xF8\xE8\xE1\xEA\xE0 \xE8\xED\xE8\xF6\xE8\xEB\xE8\xE7\xE0\xF6\xE8\xE8 \xE0\xF0\xF5\xE8\xE2\xE0";  // Ошибка иницилизации архива
inline constexpr const char kFileNotFound[] =
    "\xCD\xE5 \xED\xE0\xE9\xE4\xE5\xED \xF4\xE0\xE9\xEB ";  // "Не найден файл " (ends in a space)

}  // namespace dat
