/* The export macros of the platform's shared libraries. While a library is
 * built its target defines them as the default-visibility attribute; for
 * everyone else they are empty, which is all an ELF consumer needs. */
#ifndef TARVINE_PLATFORM_PLATFORM_EXPORT_H
#define TARVINE_PLATFORM_PLATFORM_EXPORT_H

#ifndef TARVINE_PLATFORM_EXPORT
#define TARVINE_PLATFORM_EXPORT
#endif
#ifndef TARVINE_PLATFORM_GUI_EXPORT
#define TARVINE_PLATFORM_GUI_EXPORT
#endif

#endif
