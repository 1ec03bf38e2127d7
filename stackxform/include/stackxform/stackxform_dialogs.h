/* stackxform's option dialogs: modal Qt dialogs on the caller's (GUI)
 * thread, owned by `parent` (a widget, or null for none). */
#pragma once

#include "stackxform/stackxform.h"

class QWidget;

extern "C" {

/* The "AN transform" dialog: its edits start from the profile "ZQ.INI",
 * section "AN Transform" (R0 "0.0", R1 "2.0", KStar "244", Name "Calcium",
 * Units "nM" when missing). OK takes R0 and R1 in order (equal bounds are
 * refused), KStar above 0 (else a beep and the dialog stays open), stores
 * them ("%g") with Name and Units, and copies Name and Units (room for 12
 * characters each). 1 after OK, else 0; values read before a refused OK
 * stay in the variables. */
STACKXFORM_EXPORT int32_t ND_ANTransformOptions(QWidget* parent, double* R0, double* R1,
                                                double* KStar, char* Name, char* Units);

/* The "GPT transform" dialog, section "GPT Transform" (RMin "0.0", RMax
 * "2.0", Sf2 "1.0", Sb2 "10.0", Kd "244", Name, Units): as the AN dialog,
 * Sb2, Sf2 and Kd each above 0. */
STACKXFORM_EXPORT int32_t ND_GPTTransformOptions(QWidget* parent, double* RMin, double* RMax,
                                                 double* Sf2, double* Sb2, double* Kd, char* Name,
                                                 char* Units);

/* The "Processing" dialog for `image`, `*dimension` preselected when it is
 * 2, 3 or 4 (else 2, no button checked). OK writes the dimension, the
 * operation text of ND_ProcessImage (room for 26 characters; the difference
 * with its result mode and ".Inv" for the order "I(i+1) - I(i)"), the range
 * (the dimension's size unless "Range" is checked) and "Running" or
 * "Lumped" (room for 8), and returns 1. Cancel writes nothing and returns
 * 0; an image the store does not list gives 0 with no dialog. The seventh
 * argument is not read. */
STACKXFORM_EXPORT int32_t ND_ProcessingOptions(QWidget* parent, MM_IMAGE_HANDLE image,
                                               int32_t* dimension, char* operation, int32_t* range,
                                               char* mode, int32_t unused);
}
