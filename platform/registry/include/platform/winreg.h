// The desktop API's registry calls over platform/registry.h, for ported code:
// 32-bit key handles, LONG error results, texts in UTF-8.
#pragma once

#include "platform/platform_export.h"

#include "platform/registry.h"
#include "platform/wintypes.h"

using HKEY = std::uint32_t;
using REGSAM = DWORD;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_ACCESS_DENIED = 5;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_OUTOFMEMORY = 14;
inline constexpr LONG ERROR_INVALID_PARAMETER = 87;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr LONG ERROR_NO_MORE_ITEMS = 259;
inline constexpr LONG ERROR_BADDB = 1009;
inline constexpr LONG ERROR_CANTREAD = 1012;
inline constexpr LONG ERROR_CANTWRITE = 1013;
inline constexpr LONG ERROR_KEY_DELETED = 1018;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_MULTI_SZ = 7;

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0;
inline constexpr DWORD REG_CREATED_NEW_KEY = 1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 2;

// A key handle remembers its hive, path and access; the key's content is
// read at each call, so a key deleted meanwhile gives ERROR_KEY_DELETED.
// Values need KEY_QUERY_VALUE to be read and KEY_SET_VALUE to be changed,
// sub-keys KEY_ENUMERATE_SUB_KEYS to be listed (ERROR_ACCESS_DENIED else).
// A null or empty sub-key opens the key itself again.
TARVINE_PLATFORM_EXPORT LONG RegOpenKeyEx(HKEY key, const char* subKey, DWORD options,
                                          REGSAM access, HKEY* result);
TARVINE_PLATFORM_EXPORT LONG RegCreateKeyEx(HKEY key, const char* subKey, DWORD reserved,
                                            char* keyClass, DWORD options, REGSAM access,
                                            void* security, HKEY* result, DWORD* disposition);
TARVINE_PLATFORM_EXPORT LONG RegCloseKey(HKEY key);
// Fails with ERROR_ACCESS_DENIED when the key has sub-keys.
TARVINE_PLATFORM_EXPORT LONG RegDeleteKey(HKEY key, const char* subKey);
// Deletes the sub-key (or, with a null sub-key, the key's content) with
// everything below it.
TARVINE_PLATFORM_EXPORT LONG RegDeleteTree(HKEY key, const char* subKey);
// Copies the index-th sub-key name (sorted without case) with its null;
// *nameSize is the buffer size in, the length without the null out.
TARVINE_PLATFORM_EXPORT LONG RegEnumKeyEx(HKEY key, DWORD index, char* name, DWORD* nameSize,
                                          DWORD* reserved, char* keyClass, DWORD* classSize,
                                          void* lastWriteTime);
TARVINE_PLATFORM_EXPORT LONG RegEnumValue(HKEY key, DWORD index, char* name, DWORD* nameSize,
                                          DWORD* reserved, DWORD* type, BYTE* data,
                                          DWORD* dataSize);
// Text values come with their terminating null, counted in *dataSize. A null
// data pointer asks for the size only; a buffer too small gives
// ERROR_MORE_DATA with the needed size.
TARVINE_PLATFORM_EXPORT LONG RegQueryValueEx(HKEY key, const char* valueName, DWORD* reserved,
                                             DWORD* type, BYTE* data, DWORD* dataSize);
// A REG_SZ's data is taken up to its first null (or its size).
TARVINE_PLATFORM_EXPORT LONG RegSetValueEx(HKEY key, const char* valueName, DWORD reserved,
                                           DWORD type, const BYTE* data, DWORD dataSize);
TARVINE_PLATFORM_EXPORT LONG RegDeleteValue(HKEY key, const char* valueName);
