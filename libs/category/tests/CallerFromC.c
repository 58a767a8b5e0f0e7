/* Calls both catalogue libraries from C, through their public headers, and exits 0 when every
 * answer is right. */
#include "Tv_Category.h"
#include "Tv_Countries.h"

#include <stdio.h>
#include <string.h>

/* Shared by checkInt and checkStr, which add to it and go on, so one run reports all wrong
   answers; main turns it into the exit code. */
static int failures = 0;

static void checkInt(const char* what, int got, int want)
{
    if (got != want) {
        fprintf(stderr, "%s: got %d, want %d\n", what, got, want);
        ++failures;
    }
}

static void checkStr(const char* what, const char* got, const char* want)
{
    /* The NULL test must come first because strcmp may not be given NULL. A NULL answer counts as
       a failure. */
    if (got == NULL || strcmp(got, want) != 0) {
        fprintf(stderr, "%s: got \"%s\", want \"%s\"\n", what, got ? got : "(null)", want);
        ++failures;
    }
}

int main(void)
{
    char copy[200];

    checkInt("CountrNameNum", func32_Get_CountrNameNum(), 237);
    checkStr("CountrName(45)", func32_Get_CountrName(45), "Czech Republic ");
    checkStr("CountrName(236)", func32_Get_CountrName(236), "n/a");
    /* The fallback for a bad index is entry 0, not the "n/a" entry at 236. */
    checkStr("CountrName(-1)", func32_Get_CountrName(-1), "Afghanistan");
    checkInt("CountrNameNumByName(Korea North )", func32_Get_CountrNameNumByName("Korea North "),
             88);
    /* Without the trailing blank nothing matches, and the 0 for a miss is also the index of
       "Afghanistan". */
    checkInt("CountrNameNumByName(Korea North)", func32_Get_CountrNameNumByName("Korea North"), 0);
    checkInt("MoneyNameNum", func32_Get_MoneyNameNum(), 179);
    checkInt("MoneyNameNumL", func32_Get_MoneyNameNumL(), 179);
    checkStr("MoneyName(166)", func32_Get_MoneyName(166), "USD");
    checkStr("MoneyName(179)", func32_Get_MoneyName(179), "n/a");
    checkStr("MoneyNameL(166)", func32_Get_MoneyNameL(166), "American Dollar");
    checkInt("MoneyNameNumByName(EUR)", func32_Get_MoneyNameNumByName("EUR"), 51);
    checkInt("MoneyNameNumByName(eur)", func32_Get_MoneyNameNumByName("eur"), 0);
    checkInt("MoneyNameNumByNameL(Andoran peseta)",
             func32_Get_MoneyNameNumByNameL("Andoran peseta"), 1);

    checkInt("RootNum", func32_Get_RootNum(), 22);
    checkStr("RootName(12)", func32_Get_RootName(12), "Health and Beauty ");
    checkStr("RootName(22)", func32_Get_RootName(22), "No Such Root");
    checkInt("CatNum(6)", func32_Get_CatNum(6), 236);
    checkInt("CatNumAll", func32_Get_CatNumAll(), 434);
    checkInt("IsNotReadOnly(0)", func32_Get_IsNotReadOnly(0), 0);
    checkInt("IsNotReadOnly(1)", func32_Get_IsNotReadOnly(1), 1);
    checkInt("MaxToEdit", func32_Get_MaxToEdit(), 21);
    checkStr("CatName(0)", func32_Get_CatName(0), "Zoth");
    checkStr("CatName(99)", func32_Get_CatName(99), "Czech Republic ");
    checkInt("OrdToID(411)", func32_Get_OrdToID(411), 433);
    checkInt("OrdToID(434)", func32_Get_OrdToID(434), -1);
    checkInt("IDToOrd(433)", func32_Get_IDToOrd(433), 411);
    /* Ordinal 0 carries id 0, yet the way back from id 0 gives -1. */
    checkInt("IDToOrd(0)", func32_Get_IDToOrd(0), -1);
    checkInt("MaxIDOfCat", func32_Get_MaxIDOfCat(), 433);
    /* 289 and 290 are the two sides of a root boundary: the last country and the first education
       entry. */
    checkStr("RootNameByCatName(289)", func32_Get_RootNameByCatName(289), "Country Specific");
    checkStr("RootNameByCatName(290)", func32_Get_RootNameByCatName(290),
             "Education and Training");

    /* The text is copied out because the next func32_Get_FullName call on this thread reuses the
       buffer. It takes 30 characters and a terminator, well within copy. The later checks use the
       returned pointer before calling again, so they need no copy. */
    strcpy(copy, func32_Get_FullName(1));
    checkStr("FullName(1)", copy, "Tovera -> Tovera Meeting Place");
    checkStr("FullName(0)", func32_Get_FullName(0), "No Such Root -> Zoth");
    checkStr("FullName(327)", func32_Get_FullName(327), "Health and Beauty  -> Training");

    if (failures == 0)
        printf("all answers right\n");
    return failures == 0 ? 0 : 1;
}
