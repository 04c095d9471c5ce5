/* Container-file library: the C interface that the system calls.
 *
 * A container file holds named groups; a group is a sequence of cells
 * numbered from 1 (or a grid of cells, for groups of more than one
 * dimension); every cell of a group holds the same named elements; an
 * element is a fixed number of values of one type (32-bit integer, 32-bit
 * float or fixed-width character string). Groups carry named integer
 * attributes. Element and cell definitions are file-wide: an element is
 * looked up by its name alone.
 *
 * Every entry returns 0 for success and a nonzero code on failure; the text
 * of the most recent failure in the process is given by Vexerr. Names are
 * NUL-terminated, at most 16 characters. Handles go by address.
 *
 * Index ranges are consecutive triples (start, end, step), the first range
 * first; a group of D dimensions reads D triples and ignores the rest, so
 * callers pass room for five. Buffers run in row order, the last range
 * fastest, and every selected cell delivers all values of its element. A
 * range whose end lies before its start (1..0) selects nothing.
 *
 * Everything written since the last Flsdat, Flsdef or Clsvex is one
 * transaction: a process that dies leaves the file as it was at its last
 * flush or close.
 */
#ifndef VEXIS_H
#define VEXIS_H

#ifdef __cplusplus
extern "C" {
#endif

#define VEXIS_API __attribute__((visibility("default")))

/* Length of the names the library returns, without the terminating NUL. */
#define VEXIS_NAME_LEN 16
/* Size of the buffer Vexerr writes into, NUL included. */
#define VEXIS_ERROR_LEN 1025
/* Number of index-range triples and dimensions a call may carry. */
#define VEXIS_MAX_DIMS 5

/* Opens an existing container file. data_name and def_name name the data and
 * definition parts; here both are the same single file. blank points to one
 * blank character. access points to one letter: 'r' read only, 'u' update,
 * 'c' update as well (the file must exist for every letter). While another
 * process commits to the file, this and every call outside a pending write
 * transaction wait up to 20 seconds for it, then fail as busy. */
VEXIS_API int Crevex(int* fd, const char* data_name, const char* def_name, const char* blank,
                     const char* access);
/* Commits pending writes and closes the handle. A commit that fails rolls
 * back and closes the handle all the same. */
VEXIS_API int Clsvex(int* fd);
/* Commit pending writes (definition part, data part; one file here). */
VEXIS_API int Flsdef(int* fd);
VEXIS_API int Flsdat(int* fd);
/* Discards everything written since the last flush, close or open: the file
 * returns to what it last committed. The handle stays open, on the same
 * file. */
VEXIS_API int Rbkvex(int* fd);
/* Begins the pending transaction now as a write transaction, unless one is
 * pending: until the handle's next flush, close or roll back no other handle
 * or process can commit to the file. Waits up to 20 seconds for another's
 * commit; fails on a handle opened read only. */
VEXIS_API int Lckvex(int* fd);
/* The file's change stamp: every flush or close that commits a write
 * transaction raises it by one (after 2147483647 it starts again at 0).
 * Inside a pending transaction it is the stamp that the transaction found. */
VEXIS_API int Inqstm(int* fd, int* stamp);
/* Whether the handle's path has come to name another file than the one the
 * handle has open (another process replaced the file, by a rename for
 * instance, or removed it): replaced receives 1, else 0. Writes to such a
 * handle fail, and Lckvex refuses it. */
VEXIS_API int Inqrpl(int* fd, int* replaced);
/* Copies the most recent failure text, NUL-terminated, into a buffer of
 * VEXIS_ERROR_LEN bytes. zero must point to 0. */
VEXIS_API int Vexerr(const int* zero, char* text);

/* Group walk in creation order. The group's name goes into a 17-byte buffer;
 * the second 17-byte buffer receives its cell name. Inqnxt fails after the
 * last group. */
VEXIS_API int Inqfst(int* fd, char* group, char* second);
VEXIS_API int Inqnxt(int* fd, char* group, char* second);
/* A group's cell name (17-byte buffer, blank-padded to 16 characters and
 * NUL-terminated) and dimensions. ndims in: room in dims and order; out: the
 * group's number of dimensions. dims receives the declared sizes, 0 for a
 * variable last dimension; order receives 1, 2, ... */
VEXIS_API int Inqgrp(int* fd, const char* group, char* cell, int* ndims, int* dims, int* order);
/* The highest cell index in use in the group's last dimension. */
VEXIS_API int Inqmxi(int* fd, const char* group, int* maxidx);
/* A cell's element names. count in: room for names; out: number of names.
 * names receives, for each name, the name blank-padded to 16 characters and
 * one blank, the whole text NUL-terminated; it must hold 17 * room bytes. */
VEXIS_API int Inqcel3(int* fd, const char* cell, int* count, char* names);
/* An element's type text ("INTEGER", "REAL" or "CHAR", NUL-terminated, at
 * most 8 characters), the size in bytes of one value (a string element's
 * width), three description texts (17, 17 and 65 bytes: here the element's
 * name, a blank text and a blank text), and its value dimensions. ndims in:
 * room in dims; out: the element's number of value dimensions. */
VEXIS_API int Inqelm(int* fd, const char* element, char* type, int* size, char* text1, char* text2,
                     char* text3, int* ndims, int* dims);
/* The name (17-byte buffer) and value of a group's first integer attribute,
 * in name order. */
VEXIS_API int Inqfia(int* fd, const char* group, char* attribute, int* value);
VEXIS_API int Getiat(int* fd, const char* group, const char* attribute, int* value);
VEXIS_API int Putiat(int* fd, const char* group, const char* attribute, const int* value);
/* Reads the selected values of an element into buf. buflen gives the
 * buffer's length in bytes; a selection that does not fit fails and writes
 * nothing. order points to the dimension order 1, 2, 3, 4, 5. */
VEXIS_API int Getelt(int* fd, const char* group, const char* element, const int* ranges,
                     const int* order, int* buflen, void* buf);
/* As Getelt, for string elements: each value is its element's width of bytes,
 * back to back. */
VEXIS_API int Getels(int* fd, const char* group, const char* element, const int* ranges,
                     const int* order, int* buflen, char* buf);
/* Writes the selected values of an element from buf, which must hold every
 * selected value. Writing the cell after the highest one of a variable group
 * appends it; cells never written read as zeros or blanks. */
VEXIS_API int Putelt(int* fd, const char* group, const char* element, const int* ranges,
                     const int* order, const void* buf);

#ifdef __cplusplus
}
#endif

#endif
