// Mass properties and joint limits from user data: numbers with a unit, converted to SI, checked
// for what the simulators refuse; the default inertia; the principal axes of a tensor.
#include "Dynamics.h"

#include "Text.h"

#include <telmur/Wrappers.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>

namespace telmur_export {

namespace {

// These four characters are the only separators between numbers. A comma is not one, so "0,0,1"
// stays a single token that does not parse.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A value of user data: numbers separated by blanks, then optionally a unit (the rest).
struct Parsed {
    // Holds the leading numbers only; the first token that is not wholly a number ends the list
    // and starts the unit.
    std::vector<double> numbers;
    std::string unit;
    // Goes false when a number was written as an infinity or NaN, which from_chars accepts as
    // text. readNumbers turns it into its own problem, apart from a wrong count.
    bool finite = true;
};

// Takes tokens as long as each is a number. "2.5 kg" gives {2.5} and "kg", but "2.5kg" gives no
// number and the unit "2.5kg", because the token is not consumed to its end.
Parsed parseQuantity(std::string_view value) {
    Parsed q;
    std::size_t i = 0;
    while (true) {
        while (i < value.size() && blank(value[i]))
            ++i;
        std::size_t end = i;
        while (end < value.size() && !blank(value[end]))
            ++end;
        if (i == end)
            break;
        std::string_view token = value.substr(i, end - i);
        // from_chars does not accept a leading plus sign, so it is removed first. A lone "+"
        // leaves an empty token, which the test below sends to the unit.
        if (token.front() == '+')
            token.remove_prefix(1);
        double number;
        const auto result = std::from_chars(token.data(), token.data() + token.size(), number);
        // The token must parse completely and within the range of a double. On failure i still
        // stands at the token's start, so the whole token becomes part of the unit.
        if (token.empty() || result.ec != std::errc() || result.ptr != token.data() + token.size())
            break;
        q.finite = q.finite && std::isfinite(number);
        q.numbers.push_back(number);
        i = end;
    }
    std::size_t last = value.size();
    while (last > i && blank(value[last - 1]))
        --last;
    // Inner blanks are kept, so "kg m^2" arrives here unchanged for messages; normalUnit removes
    // them only for the comparison.
    q.unit = std::string(value.substr(i, last - i));
    return q;
}

// The unit without blanks, '*', '.', '^' and the middle dot, "²" as "2": "kg m^2" is "kgm2".
std::string normalUnit(const std::string& unit) {
    std::string out;
    for (std::size_t i = 0; i < unit.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(unit[i]);
        // In UTF-8 the middle dot and the superscript two are two bytes each with the same first
        // byte, so the second decides. The bound on i + 1 keeps a string ending in 0xC2 from being
        // read past its end.
        if (c == 0xC2 && i + 1 < unit.size() &&
            (static_cast<unsigned char>(unit[i + 1]) == 0xB7 ||
             static_cast<unsigned char>(unit[i + 1]) == 0xB2)) {
            if (static_cast<unsigned char>(unit[i + 1]) == 0xB2)
                out += '2';
            ++i;
        } else if (!blank(unit[i]) && c != '*' && c != '.' && c != '^') {
            out += unit[i];
        }
    }
    return out;
}

// The table entries are compared with the output of normalUnit, so they must be spelled the same
// way: "kgm2" can match, "kg m^2" never would. Case counts, and a slash is kept.
struct UnitFactor {
    const char* unit; // normalised
    double factor;
};

// The factor of a unit among those known (the first is the SI unit, also taken when none is
// given); nullopt when unknown.
std::optional<double> factorOf(const std::string& unit, std::initializer_list<UnitFactor> known) {
    const std::string normal = normalUnit(unit);
    // A unit made only of dropped characters counts as not given. Callers therefore convert to
    // what their first table entry means, with factor 1.
    if (normal.empty())
        return 1;
    for (const UnitFactor& k : known)
        if (normal == k.unit)
            return k.factor;
    return std::nullopt;
}

// The value of a user value as written, for messages.
std::string valueText(const TELMURWrapper_UserValue& value) {
    return value.hasValue() ? text(value.getValue()) : std::string();
}

// What is wrong with a value of user data, with its parts.
struct ValueOf {
    Quantity quantity;
    Fallback fallback;
    std::string mesh; // the external reference's identifier, for the meshes' values
    double mass = 0;  // for the default inertia
};

// The order of the parts is fixed: the value's text comes before the mesh identifier, and the mass
// follows any other numbers. A tensor that breaks the triangle rule thus carries its three
// moments, then the mass.
Problem valueProblem(Problem::Kind kind, const ValueOf& of, std::string value,
                     std::vector<double> numbers = {}) {
    Problem p{kind, {std::move(value)}, std::move(numbers), of.quantity, of.fallback};
    if (!of.mesh.empty())
        p.texts.push_back(of.mesh);
    if (of.fallback == Fallback::DefaultInertia)
        p.numbers.push_back(of.mass);
    return p;
}

// The numbers of a user value in SI units: `count` finite numbers (and finite once converted),
// else nullopt with a problem in lost. An unknown unit is a problem, the numbers taken as SI.
std::optional<std::vector<double>> readNumbers(const TELMURWrapper_UserValue& value,
                                               const ValueOf& of, std::size_t count,
                                               std::initializer_list<UnitFactor> units,
                                               std::vector<Problem>& lost) {
    const Parsed q = parseQuantity(valueText(value));
    // The count must match exactly, as surplus numbers are refused like missing ones. This comes
    // before the unit check, so a value with the wrong count yields one problem and not two.
    if (q.numbers.size() != count) {
        lost.push_back(valueProblem(Problem::Kind::ValueNotNumbers, of, valueText(value),
                                    {static_cast<double>(count)}));
        return std::nullopt;
    }
    std::optional<double> factor = factorOf(q.unit, units);
    if (!factor) {
        // The problem quotes the unit as written, not normalised. The value is still used: a mass
        // of "5 lb" is reported and then read as 5 kg.
        lost.push_back(valueProblem(Problem::Kind::ValueUnitUnknown, of, q.unit));
        factor = 1;
    }
    std::vector<double> numbers = q.numbers;
    bool finite = q.finite;
    for (double& n : numbers) {
        n *= *factor;
        // Checked again after the conversion because a finite number can overflow: 1e306 with the
        // factor 1e3 becomes infinite.
        finite = finite && std::isfinite(n);
    }
    if (!finite) {
        lost.push_back(valueProblem(Problem::Kind::ValueNotFinite, of, valueText(value)));
        return std::nullopt;
    }
    return numbers;
}

// Jacobi rotations until the tensor is diagonal: its eigenvalues and eigenvectors.
void diagonalise(double a[3][3], double v[3][3]) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v[i][j] = i == j ? 1 : 0;
    // A rotation that clears one element can refill another, so the three pairs are swept
    // repeatedly. The limit of 50 ends the loop even when the threshold is not reached.
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = std::fabs(a[0][1]) + std::fabs(a[0][2]) + std::fabs(a[1][2]);
        const double scale = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        // The threshold is relative to the diagonal, so tensors of very small and very large
        // bodies are treated alike.
        if (off == 0 || off <= 1e-18 * scale)
            return;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0)
                    continue;
                // t is the tangent of the smaller of the two angles that clear a[p][q], at most 45
                // degrees. For equal diagonal elements 2 and 2 with 1 between them, theta is 0, t
                // is 1, and the diagonal becomes 1 and 3. The skip above avoids dividing by zero.
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t =
                    (theta >= 0 ? 1 : -1) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                for (int k = 0; k < 3; ++k) { // columns p and q
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                // The rows must be turned after the columns and from their results: both steps
                // together form the two-sided product that keeps the tensor symmetric and its
                // eigenvalues unchanged.
                for (int k = 0; k < 3; ++k) { // rows p and q
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
                // The eigenvectors collect the column rotation alone, with the same c and s, so
                // that they stay matched to the diagonal.
                for (int k = 0; k < 3; ++k) {
                    const double vkp = v[k][p], vkq = v[k][q];
                    v[k][p] = c * vkp - s * vkq;
                    v[k][q] = s * vkp + c * vkq;
                }
            }
    }
}

// Why a tensor cannot stand for a body, with its principal moments; nullopt when it can: its
// principal moments must be positive and each at most the sum of the other two (within
// rounding).
std::optional<Problem::Kind> inertiaFault(const Inertia& inertia, std::array<double, 3>& m) {
    // m is filled whatever the verdict, so that readInertial can report the moments of a refused
    // tensor.
    m = principalInertia(inertia).moments; // ascending
    if (!(m[0] > 0))
        return Problem::Kind::InertiaNotPositiveDefinite;
    // With the moments ascending and positive, only the largest can exceed the sum of the others:
    // 1, 2, 3 passes and 1, 2, 4 does not. The margin matters for flat bodies, where the sum
    // equals the largest moment exactly and rounding could tip it.
    if (m[0] + m[1] < m[2] * (1 - 1e-9))
        return Problem::Kind::InertiaTriangle;
    return std::nullopt;
}

} // namespace

Inertia defaultInertia(double mass) {
    // Solves mass = density * 4/3 pi r^3 for r. For 1 kg the radius is about 0.062 m and the
    // moment about 0.00154 kg m^2.
    const double radius = std::cbrt(3 * mass / (4 * std::numbers::pi * kDefaultDensity));
    const double moment = 0.4 * mass * radius * radius;
    return {moment, 0, 0, moment, 0, moment};
}

PrincipalInertia principalInertia(const Inertia& i) {
    // Expands the six stored elements into the full symmetric matrix; the diagonal sits at indices
    // 0, 3 and 5.
    double a[3][3] = {{i[0], i[1], i[2]}, {i[1], i[3], i[4]}, {i[2], i[4], i[5]}};
    double v[3][3];
    diagonalise(a, v);
    int order[3] = {0, 1, 2};
    // Sorts indices rather than moments, so that each axis moves along with its moment below.
    std::sort(order, order + 3, [&](int x, int y) { return a[x][x] < a[y][y]; });
    PrincipalInertia principal;
    for (int k = 0; k < 3; ++k) {
        principal.moments[k] = a[order[k]][order[k]];
        for (int r = 0; r < 3; ++r)
            principal.axes.r[r][k] = v[r][order[k]];
    }
    // A proper rotation: the third axis the cross product of the first two.
    auto& r = principal.axes.r;
    const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                       r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                       r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
    // Reordering the columns can turn the axes into a left-handed set. Reversing one column
    // repairs that without harm, because an eigenvector stays one when its sign changes.
    if (det < 0)
        for (int row = 0; row < 3; ++row)
            r[row][2] = -r[row][2];
    return principal;
}

const TELMURWrapper_UserValue* userValue(const TELMURWrapper_AttribOwner& owner,
                                         const char* title) {
    // The search stops at the first match in attribute order, so a later value with the same title
    // is ignored, even if the first turns out unusable.
    for (const TELMURWrapper_Attribute* attribute : owner.getAttributes()) {
        // The kind check must precede the cast below, since the list holds attributes of other
        // kinds too.
        if (!attribute || !attribute->isKindOf(TELMURWrapper_UserData::Class()))
            continue;
        for (const TELMURWrapper_UserValue& value :
             static_cast<const TELMURWrapper_UserData*>(attribute)->getUserValues())
            if (value.hasTitle() && ACL_String::equalsIgnoreCase(value.getTitle().c_str(), title))
                return &value;
    }
    return nullptr;
}

std::optional<Inertial> readInertial(const TELMURWrapper_AttribOwner& occurrence,
                                     std::vector<Problem>& lost) {
    const TELMURWrapper_UserValue* massValue = userValue(occurrence, "mass");
    const TELMURWrapper_UserValue* comValue = userValue(occurrence, "com");
    const TELMURWrapper_UserValue* inertiaValue = userValue(occurrence, "inertia");
    // Without a mass the other two values are dropped with a single problem. A mass that is given
    // but unusable is reported by its own problem alone.
    if (!massValue) {
        if (comValue || inertiaValue)
            lost.push_back({Problem::Kind::InertiaWithoutMass});
        return std::nullopt;
    }
    const ValueOf massOf{Quantity::Mass, Fallback::NotGiven, {}, 0};
    const auto mass =
        readNumbers(*massValue, massOf, 1, {{"kg", 1}, {"g", 1e-3}, {"t", 1e3}}, lost);
    if (!mass)
        return std::nullopt;
    // Tested after conversion to kilograms. Zero is refused too; defaultInertia would give a zero
    // tensor for it.
    if (!((*mass)[0] > 0)) {
        lost.push_back(
            valueProblem(Problem::Kind::ValueNotPositive, massOf, valueText(*massValue)));
        return std::nullopt;
    }
    Inertial inertial;
    inertial.mass = (*mass)[0];
    // An unusable centre of mass costs only itself: the translation stays zero and the mass is
    // kept. The rotation stays the identity in either case, so the tensor is read in the
    // component's axes.
    if (comValue) {
        if (const auto com =
                readNumbers(*comValue, {Quantity::CentreOfMass, Fallback::ComponentOrigin, {}, 0},
                            3, {{"m", 1}, {"cm", 1e-2}, {"mm", 1e-3}}, lost))
            inertial.pose.t = {(*com)[0], (*com)[1], (*com)[2]};
    }
    // Built only now because it carries the accepted mass, from which the default tensor follows
    // and which the problems report.
    const ValueOf inertiaOf{Quantity::Inertia, Fallback::DefaultInertia, {}, inertial.mass};
    std::optional<std::vector<double>> tensor;
    if (inertiaValue)
        tensor = readNumbers(
            *inertiaValue, inertiaOf, 6,
            {{"kgm2", 1}, {"kgcm2", 1e-4}, {"kgmm2", 1e-6}, {"gcm2", 1e-7}, {"gmm2", 1e-9}}, lost);
    if (tensor) {
        const Inertia given{(*tensor)[0], (*tensor)[1], (*tensor)[2],
                            (*tensor)[3], (*tensor)[4], (*tensor)[5]};
        std::array<double, 3> moments;
        const std::optional<Problem::Kind> fault = inertiaFault(given, moments);
        if (!fault) {
            inertial.inertia = given;
            return inertial;
        }
        lost.push_back(valueProblem(*fault, inertiaOf, valueText(*inertiaValue),
                                    {moments[0], moments[1], moments[2]}));
    }
    // Reached when the tensor is absent, unreadable or refused. Only the last two have left a
    // problem in lost.
    inertial.inertia = defaultInertia(inertial.mass);
    inertial.defaultInertia = true;
    return inertial;
}

namespace {

std::optional<double> readLimit(const TELMURWrapper_AttribOwner& instance, const char* title,
                                Quantity quantity, std::initializer_list<UnitFactor> units,
                                std::vector<Problem>& lost) {
    const TELMURWrapper_UserValue* value = userValue(instance, title);
    if (!value)
        return std::nullopt;
    const ValueOf of{quantity, Fallback::LeftOut, {}, 0};
    const auto limit = readNumbers(*value, of, 1, units, lost);
    if (!limit)
        return std::nullopt;
    // Zero is accepted as a limit, unlike for the mass. A refused limit is left out altogether,
    // not clamped.
    if ((*limit)[0] < 0) {
        lost.push_back(valueProblem(Problem::Kind::ValueNegative, of, valueText(*value)));
        return std::nullopt;
    }
    return (*limit)[0];
}

} // namespace

std::optional<double> readEffort(const TELMURWrapper_AttribOwner& instance, bool translational,
                                 std::vector<Problem>& lost) {
    // The kind of joint selects the table, so a torque unit on a translational joint is unknown:
    // "50 Nm" is reported and then taken as 50 N.
    if (translational)
        return readLimit(instance, "effort", Quantity::TranslationalEffort, {{"N", 1}, {"kN", 1e3}},
                         lost);
    return readLimit(instance, "effort", Quantity::RevoluteEffort,
                     {{"Nm", 1}, {"Nmm", 1e-3}, {"kNm", 1e3}}, lost);
}

std::optional<double> readVelocity(const TELMURWrapper_AttribOwner& instance, bool translational,
                                   std::vector<Problem>& lost) {
    if (translational)
        return readLimit(instance, "velocity", Quantity::TranslationalVelocity,
                         {{"m/s", 1}, {"mm/s", 1e-3}}, lost);
    // One revolution per minute is 2 pi / 60 rad/s, so "60 rpm" becomes about 6.283 rad/s.
    return readLimit(
        instance, "velocity", Quantity::RevoluteVelocity,
        {{"rad/s", 1}, {"deg/s", std::numbers::pi / 180}, {"rpm", std::numbers::pi / 30}}, lost);
}

MeshPlacement readMeshPlacement(const TELMURWrapper_AttribOwner& reference,
                                std::vector<Problem>& lost) {
    MeshPlacement placement;
    const std::string mesh = text(reference.getID());
    // One factor applies to all six numbers, three lengths and three angles, so the metre is the
    // only unit listed; any other factor would scale the angles as well.
    if (const TELMURWrapper_UserValue* origin = userValue(reference, "origin"))
        if (const auto numbers =
                readNumbers(*origin, {Quantity::MeshOrigin, Fallback::MeshAtOrigin, mesh, 0}, 6,
                            {{"m", 1}}, lost))
            placement.origin = fromRollPitchYaw({(*numbers)[0], (*numbers)[1], (*numbers)[2]},
                                                {(*numbers)[3], (*numbers)[4], (*numbers)[5]});
    if (const TELMURWrapper_UserValue* scale = userValue(reference, "scale")) {
        const ValueOf of{Quantity::MeshScale, Fallback::MeshNotScaled, mesh, 0};
        // The empty table makes every unit unknown: it is reported, and the factors are used as
        // written.
        const auto numbers = readNumbers(*scale, of, 3, {}, lost);
        // One factor that is zero or negative discards all three, so the scale stays 1 1 1. The
        // origin read above is not affected.
        if (numbers && ((*numbers)[0] <= 0 || (*numbers)[1] <= 0 || (*numbers)[2] <= 0))
            lost.push_back(valueProblem(Problem::Kind::ValueNotPositive, of, valueText(*scale)));
        else if (numbers)
            placement.scale = {(*numbers)[0], (*numbers)[1], (*numbers)[2]};
    }
    return placement;
}

} // namespace telmur_export
