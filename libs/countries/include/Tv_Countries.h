/* Tv_Countries: the constant tables of countries and currencies.
 *
 * Countries are named by an index 0-236 (236 is "n/a", no country given); currencies by an
 * index 0-178 (0 is "n/a", no currency given). Every currency has a three-letter code and a
 * long name; the functions ending in L work on the long names.
 *
 * Returned strings point into constant tables owned by the library; never free or change
 * them. Name lookups compare bytes exactly (case and trailing blanks count) and answer 0
 * when nothing matches. All functions keep no state and may be called from any thread.
 * Usable from C and C++. */
#ifndef TV_COUNTRIES_H
#define TV_COUNTRIES_H

#if defined(_WIN32)
#  if defined(TV_COUNTRIES_BUILDING)
#    define TV_COUNTRIES_API __declspec(dllexport)
#  else
#    define TV_COUNTRIES_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define TV_COUNTRIES_API __attribute__((visibility("default")))
#else
#  define TV_COUNTRIES_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Number of countries: 237. */
TV_COUNTRIES_API int func32_Get_CountrNameNum(void);
/* Name of country `index`; the name of entry 0 ("Afghanistan") for an index outside 0-236. */
TV_COUNTRIES_API const char* func32_Get_CountrName(int index);
/* Index of the first country whose name equals `name` exactly; 0 if none does (or null). */
TV_COUNTRIES_API int func32_Get_CountrNameNumByName(const char* name);

/* Number of currencies: 179. */
TV_COUNTRIES_API int func32_Get_MoneyNameNum(void);
/* Code of currency `index`; "n/a" (entry 0) for an index outside 0-178. */
TV_COUNTRIES_API const char* func32_Get_MoneyName(int index);
/* Index of the first currency whose code equals `code` exactly; 0 if none does (or null). */
TV_COUNTRIES_API int func32_Get_MoneyNameNumByName(const char* code);

/* Number of currencies: 179. */
TV_COUNTRIES_API int func32_Get_MoneyNameNumL(void);
/* Long name of currency `index`; "n/a" (entry 0) for an index outside 0-178. */
TV_COUNTRIES_API const char* func32_Get_MoneyNameL(int index);
/* Index of the first currency whose long name equals `name` exactly; 0 if none does. */
TV_COUNTRIES_API int func32_Get_MoneyNameNumByNameL(const char* name);

#ifdef __cplusplus
}
#endif

#endif /* TV_COUNTRIES_H */
