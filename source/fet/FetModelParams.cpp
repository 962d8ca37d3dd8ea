/*
 * Gives the model constants a second way in, by text name, next to direct member access. A name
 * resolves in find, first against a table of single fields and then as an array prefix followed by
 * an index, and both set and get go through that one lookup. The constructor uses set to lay the
 * override list over the member initialisers, so a freshly built object already holds the fitted
 * values. The override list itself can be read back through a pointer and a count.
 */
#include "fet/FetModelParams.h"

#include <cstddef>

namespace korvel
{

namespace
{

// Fitted values; applied after the defaults so the two stay apart.
const FetOverride overrideList[] = {
    { "lnRho0", -13.899999999999995 },
    { "lnRho1", -8.019373274800344 },
    { "lnRho2", -3.5050970296325357 },
    { "lnRho3", -0.6898044647842531 },
    { "lnRho4", 0.6628854960796111 },
    { "lnRho5", 1.5725465509841225 },
    { "lnRho6", 2.2892048529815403 },
    { "lnRho7", 2.8909119017840106 },
    { "lnRho8", 3.4144220200252446 },
    { "lnRho9", 3.9008507651491384 },
    { "lnRho10", 4.373529317734153 },
    { "lnRho11", 4.879087015427644 },
    { "lnRho12", 4.879087015427644 },
    { "idle", 0.04616370064247185 },
    { "idleAll", -0.3279667483895728 },
    { "a1", 0.03945363201049328 },
    { "a2", 0.061029576712562913 },
    { "a3", 0.08591920570107578 },
    { "a4", 0.059425720446766 },
    { "a0", 0.0 },
    { "b1", 0.5609620496268649 },
    { "b2", 0.3510405749084858 },
    { "b3", 0.1687407335703864 },
    { "b4", 0.47884310685464204 },
    { "tauAmax", 0.00579285920005745 },
    { "tauAmin", 6.380056841726062e-07 },
    { "gamA", 1.3032158311307955 },
    { "tauRmax", 0.8528038986594949 },
    { "tauRmin", 0.04972424049170216 },
    { "gamR", 0.9889068265123929 },
    { "dVt", 0.03373812018018808 },
    { "dI0", 82.46790112597944 },
    { "asym", -0.04998836240154492 },
    { "kA1", 1.048561638633677 },
    { "kA2", 1.036637165473016 },
    { "kA3", 1.226048051766215 },
    { "kA4", 1.2369402200665032 },
    { "kRall", 0.6109821236898387 },
    { "kapAll", 0.3188152398535573 },
    { "gapScale", 0.5025483097736124 },
    { "gapT", 0.0655 },
    { "gapT2", 0.07829488097371912 },
    { "zGapAll", -0.11206695469326013 },
    { "zMaxAll", 0.803632128621128 },
    { "zSatAll", 0.012451642870611523 },
    { "zThrAll", 0.022304152747636658 },
    { "zPowAll", 1.8957248825258561 },
    { "tauZ1aAll", 0.0005977114548426027 },
    { "tauZ1All", 0.04098212113877026 },
    { "tauZupAll", 2.664712110163017 },
    { "tauZdnAll", 3.1677948892842576 },
    { "kRzAll", 0.7871899958762849 },
    { "zrSatAll", 9.03493289866205e-07 },
    { "tauZrUpAll", 3.813838720952428 },
    { "tauZrDnAll", 1.7060487830377924 },
    { "kRsAll", 0.5783759131756452 },
    { "tauPkAll", 0.0003356495834751039 },
    { "tauPkUpAll", 0.0 },
    { "detKpow", 1.0602480223697128 },
    { "rMax", 5127843.650920118 },
    { "zGain", 0.7614158716159916 },
    { "tauZ", 1.3794134135692757 },
    { "kZ1", 0.8293353812355029 },
    { "kZ2", 0.8090093220273625 },
    { "kZ3", 0.6323773806800256 },
    { "kZ4", 1.0 },
    { "kRz", 15.43850364967822 },
    { "tauX", 6.598513407652077 },
    { "tauY", 2.412007973467801 },
    { "kZb", 3.089660369500744 },
    { "zSatN", 0.3276881426455725 },
    { "kTz1", 1.0 },
    { "kTz2", 1.1898139672520966 },
    { "kTz3", 1.0 },
    { "gapC0", 3.659334812350456 },
    { "gapC1", 0.9664532118535984 },
    { "gapC2", 0.5400469824351675 },
    { "gapC3", 0.20351473147617885 },
    { "gapC4", 0.1494637371937916 },
    { "gapC5", 0.10362853009186303 },
    { "gapC6", 0.07563742624991199 },
    { "gapC7", 0.059464619725989064 },
    { "gapC8", 0.05645783555598304 },
    { "gapC9", 0.03899119565660827 },
    { "gapC10", 0.009495576488591574 },
    { "gapC11", 0.006890646125353228 },
    { "lnRhoAll0", -9.0 },
    { "lnRhoAll1", -2.4804196571997927 },
    { "lnRhoAll2", -1.6600329080343075 },
    { "lnRhoAll3", -0.3984731563825358 },
    { "lnRhoAll4", 0.5981138124605132 },
    { "lnRhoAll5", 1.4134248193934569 },
    { "lnRhoAll6", 2.1689711392410045 },
    { "lnRhoAll7", 2.8056476851974446 },
    { "lnRhoAll8", 3.364178958756619 },
    { "lnRhoAll9", 3.96204 },
    { "lnRhoAll10", 4.53036 },
    { "lnRhoAll11", 5.0742 },
    { "lnRhoAll12", 5.59676 },
    { "kneeAll", 0.0332891902997491 },
    { "tauRmaxAll", 1.181874012903462 },
    { "tauRminAll", 0.07133196125286576 },
    { "gamRAll", 0.9713958122254063 },
    { "tauAmaxAll", 0.004282507534295422 },
    { "tauAminAll", 5.857701231325445e-08 },
    { "gamAAll", 1.4197122309593213 },
    { "dVtAll", 0.04810973511292897 },
    { "dI0All", 91.157967897963 },
    { "asymAll", -0.044560514413092174 },
    { "rMaxAll", 3988.102866110645 },
};

// Ties a text name to one double field. The member pointer holds no object, so one constant table
// serves every FetModelParams instance.
struct Single
{
    const char* name;
    double FetModelParams::*field;
};

// A scalar field can be reached by name only if it has a row here. Names are compared exactly,
// including case.
const Single singles[] = {
    { "v0", &FetModelParams::v0 },
    { "dv", &FetModelParams::dv },
    { "idle", &FetModelParams::idle },
    { "idleAll", &FetModelParams::idleAll },
    { "kneeAll", &FetModelParams::kneeAll },
    { "tauAmax", &FetModelParams::tauAmax },
    { "tauAmin", &FetModelParams::tauAmin },
    { "gamA", &FetModelParams::gamA },
    { "tauRmax", &FetModelParams::tauRmax },
    { "tauRmin", &FetModelParams::tauRmin },
    { "gamR", &FetModelParams::gamR },
    { "dVt", &FetModelParams::dVt },
    { "dI0", &FetModelParams::dI0 },
    { "rMax", &FetModelParams::rMax },
    { "asym", &FetModelParams::asym },
    { "kRall", &FetModelParams::kRall },
    { "tauRmaxAll", &FetModelParams::tauRmaxAll },
    { "tauRminAll", &FetModelParams::tauRminAll },
    { "gamRAll", &FetModelParams::gamRAll },
    { "tauAmaxAll", &FetModelParams::tauAmaxAll },
    { "tauAminAll", &FetModelParams::tauAminAll },
    { "gamAAll", &FetModelParams::gamAAll },
    { "dVtAll", &FetModelParams::dVtAll },
    { "dI0All", &FetModelParams::dI0All },
    { "asymAll", &FetModelParams::asymAll },
    { "rMaxAll", &FetModelParams::rMaxAll },
    { "detKpow", &FetModelParams::detKpow },
    { "zMaxAll", &FetModelParams::zMaxAll },
    { "zSatAll", &FetModelParams::zSatAll },
    { "zThrAll", &FetModelParams::zThrAll },
    { "zPowAll", &FetModelParams::zPowAll },
    { "tauZ1aAll", &FetModelParams::tauZ1aAll },
    { "tauZ1All", &FetModelParams::tauZ1All },
    { "tauZupAll", &FetModelParams::tauZupAll },
    { "tauZdnAll", &FetModelParams::tauZdnAll },
    { "zrSatAll", &FetModelParams::zrSatAll },
    { "tauZrUpAll", &FetModelParams::tauZrUpAll },
    { "tauZrDnAll", &FetModelParams::tauZrDnAll },
    { "kRsAll", &FetModelParams::kRsAll },
    { "kRzAll", &FetModelParams::kRzAll },
    { "kRz", &FetModelParams::kRz },
    { "kZb", &FetModelParams::kZb },
    { "zSatN", &FetModelParams::zSatN },
    { "kapAll", &FetModelParams::kapAll },
    { "gapScale", &FetModelParams::gapScale },
    { "gapT", &FetModelParams::gapT },
    { "gapT2", &FetModelParams::gapT2 },
    { "zGapAll", &FetModelParams::zGapAll },
    { "tauPkAll", &FetModelParams::tauPkAll },
    { "tauPkUpAll", &FetModelParams::tauPkUpAll },
    { "tauX", &FetModelParams::tauX },
    { "tauY", &FetModelParams::tauY },
    { "zGain", &FetModelParams::zGain },
    { "tauZ", &FetModelParams::tauZ },
    { "capGrow", &FetModelParams::capGrow },
    { "clipGateDb", &FetModelParams::clipGateDb },
};

// Describes an array member whose elements are named by prefix plus index, such as gapC10. Unlike
// Single it points straight into one object, so it is valid only as long as that object is.
struct Family
{
    const char* prefix;
    double* data;
    int size;
};

// Index written as 1 to 3 decimal digits, without a leading zero unless it is "0"; -1 otherwise.
int parseIndex (std::string_view digits) noexcept
{
    // The limit of three digits keeps the result at 999 or below, so the int arithmetic cannot
    // overflow.
    if (digits.empty() || digits.size() > 3)
        return -1;
    // Gives each element exactly one spelling: lnRho5 resolves, lnRho05 does not.
    if (digits.size() > 1 && digits[0] == '0')
        return -1;
    int n = 0;
    for (char c : digits)
    {
        // Signs, spaces and letters all reject the whole text, which find relies on to tell apart
        // prefixes that begin alike.
        if (c < '0' || c > '9')
            return -1;
        // For "10", n goes from 0 to 1 and then to 1 * 10 + 0 = 10.
        n = n * 10 + (c - '0');
    }
    return n;
}

// N is deduced from the array, so the bound checked in find follows the member's declared size
// when that changes.
template <std::size_t N>
Family family (const char* prefix, std::array<double, N>& values) noexcept
{
    return { prefix, values.data(), (int) N };
}

} // namespace

FetModelParams::FetModelParams() noexcept
{
    // Runs after the member initialisers, so an entry here wins over the default in the header,
    // and a later entry wins over an earlier one of the same name. The result of set is not
    // checked: a name that find does not know leaves every field as it was.
    for (const auto& o : overrideList)
        set (o.name, o.value);
}

// Returns the address of the named field inside this object, or null when nothing matches. The
// search is linear with string comparisons, so its cost grows with the tables.
double* FetModelParams::find (std::string_view name) noexcept
{
    for (const auto& s : singles)
        if (name == s.name)
            return &(this->*s.field);

    // Built anew on each call because the data pointers belong to this particular object.
    const Family families[] = {
        family ("lnRho", lnRho),
        family ("lnRhoAll", lnRhoAll),
        family ("gapC", gapC),
        family ("railDb", railDb),
        family ("preFadeDb", preFadeDb),
        family ("preFadeV", preFadeV),
        family ("preSatU", preSatU),
        family ("preSatM", preSatM),
        family ("clipT", clipT),
        family ("clipN", clipN),
        family ("kA", kA),
        family ("kTz", kTz),
        family ("kZ", kZ),
        family ("a", a),
        family ("b", b),
    };

    for (const auto& f : families)
    {
        const std::string_view prefix (f.prefix);
        // A bare prefix such as "gapC" names no element and is passed over. The length test also
        // keeps the later substr start inside the name.
        if (name.size() <= prefix.size() || name.substr (0, prefix.size()) != prefix)
            continue;
        // For lnRhoAll3 the lnRho row matches first and leaves "All3", which parses to -1. The
        // loop then goes on to the lnRhoAll row, where "3" gives index 3.
        const int index = parseIndex (name.substr (prefix.size()));
        // An index past the end does not stop the search: lnRho13 fails against size 13, no later
        // row fits, and the result is null.
        if (index >= 0 && index < f.size)
            return f.data + index;
    }
    return nullptr;
}

// Returns false and changes nothing for an unknown name. The value is stored as given, with no
// range check, and NaN is accepted as the "not set" mark.
bool FetModelParams::set (std::string_view name, double value) noexcept
{
    if (double* field = find (name))
    {
        *field = value;
        return true;
    }
    return false;
}

double FetModelParams::get (std::string_view name) const noexcept
{
    // The cast lets the const getter share the non-const lookup. It stays within const rules
    // because find only forms an address and the value is only read here.
    if (const double* field = const_cast<FetModelParams*> (this)->find (name))
        return *field;
    // NaN also comes back for a known field that is not set, such as preSatU1 with its default, so
    // the result alone does not tell the two cases apart.
    return unset;
}

// Points to the static list in the order the constructor applies it. There is no end marker, so a
// reader needs fetOverrideCount as its bound.
const FetOverride* fetOverrides() noexcept { return overrideList; }

// Derived from the array itself, so adding or removing an entry needs no change here.
int fetOverrideCount() noexcept { return (int) (sizeof (overrideList) / sizeof (overrideList[0])); }

} // namespace korvel
