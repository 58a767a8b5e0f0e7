/* Tv_Category: the fixed catalogue of product categories.
 *
 * 22 roots (index 0-21), each with a name, a number of entries and an editable flag, and
 * 434 entries addressed by their ordinal (0-433). Ordinal 0 is the special entry "Zoth"
 * (id 0) that belongs to no root; ordinals 1-433 are the entries of the roots in root order.
 * Every entry carries a category id (0-433, not in ordinal order): the id is what programs,
 * files and the service use, the ordinal is only the position in the catalogue.
 *
 * Returned strings point into constant tables owned by the library, except the result of
 * func32_Get_FullName (see there). Usable from C and C++.
 *
 * The two forms of func32_Get_CatNum cannot share one C symbol: the per-root form is the C
 * symbol func32_Get_CatNum, the form without argument is func32_Get_CatNumAll. C++ callers
 * also get the overload func32_Get_CatNum() below. */
#ifndef TV_CATEGORY_H
#define TV_CATEGORY_H

#if defined(_WIN32)
#  if defined(TV_CATEGORY_BUILDING)
#    define TV_CATEGORY_API __declspec(dllexport)
#  else
#    define TV_CATEGORY_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define TV_CATEGORY_API __attribute__((visibility("default")))
#else
#  define TV_CATEGORY_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Number of roots: 22. */
TV_CATEGORY_API int func32_Get_RootNum(void);
/* Name of root `root`; "No Such Root" for an index outside 0-21. */
TV_CATEGORY_API const char* func32_Get_RootName(int root);
/* Number of entries of root `root` (0-21); 0 for an index outside 0-21. */
TV_CATEGORY_API int func32_Get_CatNum(int root);
/* Editable flag of root `root` (1: products may be filed under its entries); 0 for an index
 * outside 0-21. */
TV_CATEGORY_API int func32_Get_IsNotReadOnly(int root);
/* Number of roots whose editable flag is 1: 21. */
TV_CATEGORY_API int func32_Get_MaxToEdit(void);
/* Number of entries including ordinal 0: 434 (func32_Get_CatNum() in C++). */
TV_CATEGORY_API int func32_Get_CatNumAll(void);
/* Name of the entry at `ordinal` (0-433); "" for an ordinal outside 0-433. */
TV_CATEGORY_API const char* func32_Get_CatName(int ordinal);
/* Category id of the entry at `ordinal`; -1 for an ordinal outside 0-433. */
TV_CATEGORY_API int func32_Get_OrdToID(int ordinal);
/* First ordinal among 1-433 whose id is `id`; -1 if none (so id 0 gives -1). */
TV_CATEGORY_API int func32_Get_IDToOrd(int id);
/* Greatest id of ordinals 1-433: 433. */
TV_CATEGORY_API int func32_Get_MaxIDOfCat(void);
/* Name of the root that owns `ordinal`; "No Such Root" for ordinal 0 and outside 1-433. */
TV_CATEGORY_API const char* func32_Get_RootNameByCatName(int ordinal);
/* "<root name> -> <entry name>" for `ordinal`, the root name as func32_Get_RootNameByCatName
 * gives it. The text lies in a 200-byte buffer of the calling thread that the next call on
 * the same thread overwrites; copy what you keep. */
TV_CATEGORY_API const char* func32_Get_FullName(int ordinal);

#ifdef __cplusplus
}

/* Number of entries including ordinal 0: 434. */
inline int func32_Get_CatNum() { return func32_Get_CatNumAll(); }
#endif

#endif /* TV_CATEGORY_H */
