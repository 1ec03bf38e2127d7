// The imagelists library: lists of the images in the store, their data
// texts and thumbnails, for dialogs of an imaging application. Images and
// windows are 32-bit handles.
#ifndef IMAGELISTS_IMAGELISTS_H
#define IMAGELISTS_IMAGELISTS_H

#include <stdint.h>

#include "imagestore/images.h"
#include "platform/global_memory.h"
#include "platform/owner_draw.h"

#ifndef IMAGELISTS_EXPORT
#define IMAGELISTS_EXPORT
#endif

/* Sent to a dialog's owner, first as WM_COMMAND with the id as wParam, then
 * as a message of that number with wParam 0; lParam is the image. */
#define ID_NOTIFY_IMAGE 1043
#define ID_NOTIFY_NAME 1044

extern "C" {

/* List helpers; each returns 1. Lists and combo boxes are controls of hDlg
 * by their ids. */
IMAGELISTS_EXPORT int32_t ID_UpdateImageCombo(HWND hDlg, int32_t IDList1, int32_t IDList2);
IMAGELISTS_EXPORT int32_t ID_UpdateAcquireCombo(HWND hDlg, int32_t IDList1);
IMAGELISTS_EXPORT int32_t ID_UpdateImageList(HWND hDlg, int32_t IDList1);
IMAGELISTS_EXPORT int32_t ID_UpdateAcquireList(HWND hDlg, int32_t IDList1);
IMAGELISTS_EXPORT int32_t ID_UpdateImageDataList(HWND hDlg, uint32_t image, int32_t IDName,
                                                 int32_t IDNewname);

/* Dialogs: the opener runs the modal "IMAGELIST" (the image becomes the
 * current one) and returns 1; the procedure routes a message to an open
 * dialog and answers 1 when it handled it. */
IMAGELISTS_EXPORT int32_t ID_IList(HWND owner, uint32_t image);
IMAGELISTS_EXPORT LRESULT ID_ImageList(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
/* The modal "IMAGEDATA"; 1. The modeless "ImageComment": with open 0 it
 * is created and its window returned, otherwise open is destroyed and 0
 * returned. */
IMAGELISTS_EXPORT int32_t ID_IData(HWND owner, uint32_t image);
IMAGELISTS_EXPORT LRESULT ID_ImageData(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
IMAGELISTS_EXPORT HWND ID_IComment(HWND owner, uint32_t image, HWND open);
IMAGELISTS_EXPORT LRESULT ID_ImageComment(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

/* The modal "IMAGEDISK2" (the image made current); 1. */
IMAGELISTS_EXPORT int32_t ID_IDisk(HWND owner, uint32_t image);
IMAGELISTS_EXPORT LRESULT ID_ImageDisk(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

/* The modal "DISKOPTIONS"; 1. */
IMAGELISTS_EXPORT int32_t ID_DiskU(HWND owner);
IMAGELISTS_EXPORT LRESULT ID_DiskUtils(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

/* The modal "IMAGEDELETE"; 1. */
IMAGELISTS_EXPORT int32_t ID_IDelete(HWND owner, uint32_t image);
IMAGELISTS_EXPORT LRESULT ID_ImageDelete(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);

/* The modeless "IMAGEGALLERY": with open 0 it is created and its window
 * returned; otherwise open is destroyed and 0 returned. The image becomes
 * the current one. */
IMAGELISTS_EXPORT HWND ID_IGallery(HWND owner, uint32_t image, HWND open);
IMAGELISTS_EXPORT LRESULT ID_ImageGallery(HWND hDlg, UINT message, WPARAM wParam, LPARAM lParam);
/* The modal "REVIEWICON" for the image (made current; the list's first
 * when 0); 1. */
IMAGELISTS_EXPORT int32_t ID_IReviewIcon(HWND owner, uint32_t image);
IMAGELISTS_EXPORT LRESULT ID_IReviewImageIcon(HWND hDlg, UINT message, WPARAM wParam,
                                              LPARAM lParam);

/* Thumbnails. */
IMAGELISTS_EXPORT int32_t ID_SetThumbNail(uint32_t image, MM_VECTOR position);
IMAGELISTS_EXPORT int32_t ID_UpdateThumbNailImage(HWND hDlg, DRAWITEMSTRUCT* item, uint32_t image,
                                                  HGLOBAL dib8, HGLOBAL dib24);
}

#endif
