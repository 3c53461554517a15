// Transforms: every way a placement's numbers are read, checked and reduced, the matrix they
// answer, their JSON, and the matrix type itself.
#include "support/Loaded.h"

#include <Halvoran/BaseDLL.h>

#include <array>
#include <cmath>
#include <limits>

using telmur_test::canonical;
using telmur_test::errorsOf;
using telmur_test::jsonText;
using telmur_test::LoadedData;

namespace {

using Type = TELMURWrapper_Transform::TransformationType;
using M16 = std::array<double, 16>;

// Elements are stored row by row, so the index is row * 4 + column. A translation stands in the
// fourth row, at 12 to 14, and the homogeneous factor at 15.
constexpr M16 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

M16 translation(double x, double y, double z) {
    M16 m = kIdentity;
    m[12] = x;
    m[13] = y;
    m[14] = z;
    return m;
}

// Element 15 stays 1. Scaling it too would cancel the effect, because the matrix is divided by
// that factor when it is read.
M16 scaling(double s) {
    M16 m = kIdentity;
    m[0] = m[5] = m[10] = s;
    return m;
}

// Copies into an array so that two matrices can be compared as a whole with ==. The comparison is
// exact but takes -0.0 as equal to 0, which matters when a matrix is divided by a negative factor.
M16 elementsOf(const TELMUR_Matrix_4x4& m) {
    M16 out;
    for (int i = 0; i < 16; ++i)
        out[i] = m[i];
    return out;
}

// A Transform element as the file's one root, on line 3.
std::string transformXml(const char* type, const char* content) {
    std::string xml = "<!-- one -->\n<!-- two -->\n<Transform id=\"t\"";
    if (type)
        xml += std::string(" type=\"") + type + "\"";
    return xml + ">" + content + "</Transform>";
}

// The expected matrix is given for every case, also where the transform stores a factor or a
// vector, so the conversion to a matrix is checked along with the reduction. Refused input expects
// the identity.
struct TransformCase {
    const char* name;
    const char* type; // the type attribute; null leaves it out (general4)
    const char* content;
    Type expectedType;
    M16 expectedMatrix;  // getAsTrafoMatrix
    const char* problem; // the one error reported ("code: message" prefix), or null for none
};

// A 4x4 matrix is divided by its last element: "2 4 6 2" as fourth row becomes 1 2 3 1, and 4 on
// the diagonal becomes 2. A factor of 1.0000001 is close enough to 1 to be left alone, and 1e-13
// counts as zero. The cases with a zero or tiny factor have determinant -1, so the determinant
// cannot be what refuses them. For determinants the limit is 1e-6: 1e-7 is refused and 1e-6 itself
// passes.
const TransformCase kCases[] = {
    // Scale: one factor; within 1e-6 of 1 is no scaling; zero and negative factors are kept.
    {"ScaleNearOne", "scale", "1.0000005", Type::Identity, kIdentity, nullptr},
    {"ScaleHalf", "scale", "0.5", Type::UniformScaling, scaling(0.5), nullptr},
    {"ScaleZero", "scale", "0", Type::UniformScaling, scaling(0), nullptr},
    {"ScaleNegative", "scale", "-2", Type::UniformScaling, scaling(-2), nullptr},
    {"ScaleTwoValues", "scale", "1 2", Type::Identity, kIdentity, "12: Content of <Transform>"},
    {"ScaleEmpty", "scale", "", Type::Identity, kIdentity, "12: Content of <Transform>"},
    // Translate: three values, or 16 of which only the (normalised) fourth row is kept.
    {"TranslateZero", "translate", "0 0 0", Type::Identity, kIdentity, nullptr},
    {"TranslateBelowLength", "translate", "5e-7 0 0", Type::Identity, kIdentity, nullptr},
    {"TranslateSmall", "translate", "0.001 0 0", Type::Translation, translation(0.001, 0, 0),
     nullptr},
    {"TranslateXYZ", "translate", "1 2 3", Type::Translation, translation(1, 2, 3), nullptr},
    {"TranslateTwoValues", "translate", "1 2", Type::Identity, kIdentity,
     "19: A translation must consist of three values."},
    {"TranslateEmpty", "translate", "", Type::Identity, kIdentity,
     "19: A translation must consist of three values."},
    {"TranslateNotNumber", "translate", "1 x 3", Type::Identity, kIdentity,
     "12: Content of <Transform>"},
    {"Translate16Normalised", "translate", "0 -1 0 0  1 0 0 0  0 0 1 0  10 20 30 2",
     Type::Translation, translation(5, 10, 15), nullptr},
    {"Translate16PureRotation", "translate", "0 -1 0 0  1 0 0 0  0 0 1 0  0 0 0 1",
     Type::Translation, kIdentity, nullptr},
    {"Translate16Identity", "translate", "1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1", Type::Identity,
     kIdentity, nullptr},
    {"Translate16Singular", "translate", "0 0 0 0  0 0 0 0  0 0 0 0  1 2 3 1", Type::Identity,
     kIdentity, "19: The matrix determinant must be nonzero."},
    // Rotate and general3: nine values into the upper-left block, or 16.
    {"Rotate9Identity", "rotate", "1 0 0  0 1 0  0 0 1", Type::Identity, kIdentity, nullptr},
    {"Rotate9",
     "rotate",
     "0 -1 0  1 0 0  0 0 1",
     Type::TrafoMatrix,
     {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     nullptr},
    {"Rotate9EqualRows", "rotate", "1 2 3  1 2 3  0 0 1", Type::Identity, kIdentity,
     "19: The matrix determinant must be nonzero."},
    {"Rotate9NearlySingular", "rotate", "1e-7 0 0  0 1 0  0 0 1", Type::Identity, kIdentity,
     "19: The matrix determinant must be nonzero."},
    {"Rotate9DeterminantAtTolerance",
     "rotate",
     "1e-6 0 0  0 1 0  0 0 1",
     Type::TrafoMatrix,
     {1e-6, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     nullptr},
    {"General3UniformIsMatrix", "general3", "2 0 0  0 2 0  0 0 2", Type::TrafoMatrix, scaling(2),
     nullptr},
    {"Rotate16", "rotate", "1 0 0 0  0 1 0 0  0 0 1 0  1 2 3 1", Type::TrafoMatrix,
     translation(1, 2, 3), nullptr},
    {"RotateFourValues", "rotate", "1 0 0 1", Type::Identity, kIdentity,
     "19: A 3x3 matrix (9 values) must follow."},
    {"General3Empty", "general3", "", Type::Identity, kIdentity,
     "19: A 3x3 matrix (9 values) must follow."},
    // Every other type: 16 values.
    {"General4TinyDeviation",
     "general4",
     "1 1e-15 0 0  0 1 0 0  0 0 1 0  0 0 0 1",
     Type::TrafoMatrix,
     {1, 1e-15, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
     nullptr},
    {"General4Identity", "general4", "1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1", Type::Identity,
     kIdentity, nullptr},
    {"General4NineValues", "general4", "1 0 0  0 1 0  0 0 1", Type::Identity, kIdentity,
     "19: A 4x4 matrix (16 values) must follow."},
    {"MissingTypeIsGeneral4",
     nullptr,
     "4 0 0 0  0 4 0 0  0 0 4 0  2 4 6 2",
     Type::TrafoMatrix,
     {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1, 2, 3, 1},
     nullptr},
    {"General4NegativeFactor", "general4", "1 0 0 0  0 1 0 0  0 0 1 0  0 0 0 -1", Type::TrafoMatrix,
     scaling(-1), nullptr},
    {"General4FactorNearOneKept",
     "general4",
     "2 0 0 0  0 1 0 0  0 0 1 0  0 0 0 1.0000001",
     Type::TrafoMatrix,
     {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.0000001},
     nullptr},
    {"General4ZeroFactor", "general4", "1 0 0 0  0 1 0 0  0 0 0 1  0 0 1 0", Type::Identity,
     kIdentity, "19: The homogeneous factor of the matrix must be nonzero."},
    {"General4TinyFactor", "general4", "1 0 0 0  0 1 0 0  0 0 0 1  0 0 1 1e-13", Type::Identity,
     kIdentity, "19: The homogeneous factor of the matrix must be nonzero."},
    {"Translate16ZeroFactor", "translate", "1 0 0 0  0 1 0 0  0 0 0 1  5 6 1 0", Type::Identity,
     kIdentity, "19: The homogeneous factor of the matrix must be nonzero."},
    {"General4Singular", "general4", "1 2 3 4  2 4 6 8  0 0 1 0  0 0 0 1", Type::Identity,
     kIdentity, "19: The matrix determinant must be nonzero."},
    {"UnknownType16", "shear", "1 0 0 0  0 1 0 0  0 0 1 0  7 8 9 1", Type::TrafoMatrix,
     translation(7, 8, 9), nullptr},
    {"UnknownTypeThreeValues", "shear", "1 2 3", Type::Identity, kIdentity,
     "19: A 4x4 matrix (16 values) must follow."},
};

// Each entry of the table becomes a test of its own, so one failing case does not hide the others.
class TransformCaseTest : public ::testing::TestWithParam<TransformCase> {};

// Follows one case from XML to wrapper. The type, the matrix and the error are checked together
// because they depend on each other: a reported problem goes with an identity. The reverse does
// not hold, since "scale 1.0000005" gives an identity without any error.
TEST_P(TransformCaseTest, ReducesNumbersAndReportsProblems) {
    const TransformCase& c = GetParam();
    const LoadedData loaded(transformXml(c.type, c.content));
    auto& element = loaded.root<telmur60::Transform>();

    telmur_api::Result result;
    TELMURWrapper_Transform* transform = TELMURWrapper_Transform::create(element, &result);
    // Content that cannot be read still gives a transform, so null would be a failure in every
    // case, including those that expect a problem.
    ASSERT_NE(transform, nullptr);
    EXPECT_EQ(transform->getType(), c.expectedType);
    EXPECT_EQ(elementsOf(transform->getAsTrafoMatrix()), c.expectedMatrix);

    const std::vector<std::string> errors = errorsOf(result);
    if (c.problem) {
        // Exactly one error is expected: a matrix that fails one check must not go on to report
        // another.
        ASSERT_EQ(errors.size(), 1u);
        // rfind with position 0 can match nowhere but at the start, so this tests for a prefix.
        // The table may therefore give just the beginning of a long message.
        EXPECT_EQ(errors[0].rfind(c.problem, 0), 0u) << errors[0];
        // The transform's own problems name its line and id.
        if (errors[0].rfind("19: ", 0) == 0) {
            EXPECT_EQ(telmur_test::placesWithCode(result, 19), std::vector<std::string>{"3 t"});
        }
    } else {
        // The message after << is evaluated only when the check fails, and then there is at least
        // one error, so errors[0] is not read from an empty vector.
        EXPECT_TRUE(errors.empty()) << errors[0];
    }

    // Without a result object the problem is dropped and the transform is the same.
    TELMURWrapper_Transform* quiet = TELMURWrapper_Transform::create(element, nullptr);
    ASSERT_NE(quiet, nullptr);
    EXPECT_EQ(quiet->getType(), c.expectedType);
    EXPECT_EQ(elementsOf(quiet->getAsTrafoMatrix()), c.expectedMatrix);
    delete quiet;
    delete transform;
}

// The case name becomes part of the test's name. GoogleTest accepts letters, digits and
// underscores there and needs the names to be unique, so a new row must follow both rules.
INSTANTIATE_TEST_SUITE_P(Transforms, TransformCaseTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TransformCase>& info) {
                             return std::string(info.param.name);
                         });

// The representation accessors answer the stored value for their own type, the identity's
// value otherwise.
TEST(TransformTest, AccessorsAnswerStoredValueOrIdentity) {
    // One row for each representation. A translation of 1 2 3 answers 1 as factor and the identity
    // as matrix: these accessors do not convert. Whoever needs the whole placement as a matrix has
    // to call getAsTrafoMatrix, which puts the translation into the fourth row.
    struct Row {
        const char* xml;
        double factor;
        DCoordinate3d translation;
        M16 matrix;
    };
    const Row rows[] = {
        {"<Transform type=\"scale\">1</Transform>", 1.0, {0, 0, 0}, kIdentity},
        {"<Transform type=\"scale\">2</Transform>", 2.0, {0, 0, 0}, kIdentity},
        {"<Transform type=\"translate\">1 2 3</Transform>", 1.0, {1, 2, 3}, kIdentity},
        {"<Transform type=\"rotate\">0 -1 0 1 0 0 0 0 1</Transform>",
         1.0,
         {0, 0, 0},
         {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const LoadedData loaded(row.xml);
        std::unique_ptr<TELMURWrapper_Transform> transform(
            TELMURWrapper_Transform::create(loaded.root<telmur60::Transform>(), nullptr));
        // Exact comparison is fine here, because the values are small whole numbers that pass
        // through without rounding.
        EXPECT_EQ(transform->getUniformScalingAbs(), row.factor);
        const DCoordinate3d& t = transform->getTranslationAbs();
        EXPECT_EQ(t.x, row.translation.x);
        EXPECT_EQ(t.y, row.translation.y);
        EXPECT_EQ(t.z, row.translation.z);
        EXPECT_EQ(elementsOf(transform->getTrafoMatrixAbs()), row.matrix);
    }
}

TEST(TransformTest, IdentityAnswersTheSharedConstants) {
    const LoadedData loaded("<Transform type=\"translate\">0 0 0</Transform>");
    std::unique_ptr<TELMURWrapper_Transform> transform(
        TELMURWrapper_Transform::create(loaded.root<telmur60::Transform>(), nullptr));
    // Addresses are compared, not values: an identity stores nothing of its own and answers
    // references to static constants. Those references do not depend on the transform's lifetime.
    EXPECT_EQ(&transform->getTrafoMatrixAbs(), &TELMURWrapper_Transform::s_identityMatrix);
    EXPECT_EQ(&transform->getTranslationAbs(), &TELMURWrapper_Transform::s_zeroCoordinate);
    EXPECT_EQ(elementsOf(TELMURWrapper_Transform::s_identityMatrix), kIdentity);
}

// The shape of the value depends on the type: none for 0, a number for 1, four rows of four for 2
// and a list of three for 3. The last row shows that a refused translation writes the same JSON as
// a real identity, so the problem can be seen in the result alone.
TEST(TransformTest, JsonHoldsTheRepresentation) {
    struct Row {
        const char* xml;
        const char* json;
    };
    // The matrix row is not simply 1 to 16, since that matrix has determinant 0 and would be
    // refused. With 12 and 11 in the third row and 1 at the end, the determinant is 60, and the
    // final 1 means that no division changes the numbers.
    const Row rows[] = {
        {"<Transform id=\"t\" type=\"scale\">1</Transform>",
         R"({"ClassType":"Transform","TransformType":0})"},
        {"<Transform id=\"t\" type=\"scale\">0.5</Transform>",
         R"({"ClassType":"Transform","TransformType":1,"Transform":0.5})"},
        {"<Transform id=\"t\" type=\"translate\">1 2.5 -3</Transform>",
         R"({"ClassType":"Transform","TransformType":3,"Transform":[1.0,2.5,-3.0]})"},
        {"<Transform id=\"t\">1 2 3 4  5 6 7 8  9 10 12 11  13 14 15 1</Transform>",
         R"({"ClassType":"Transform","TransformType":2,"Transform":[[1.0,2.0,3.0,4.0],)"
         R"([5.0,6.0,7.0,8.0],[9.0,10.0,12.0,11.0],[13.0,14.0,15.0,1.0]]})"},
        {"<Transform id=\"t\" type=\"translate\">1 2</Transform>",
         R"({"ClassType":"Transform","TransformType":0})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const LoadedData loaded(row.xml);
        std::unique_ptr<TELMURWrapper_Transform> transform(
            TELMURWrapper_Transform::create(loaded.root<telmur60::Transform>(), nullptr));
        EXPECT_EQ(jsonText(*transform), canonical(row.json));
    }
}

TEST(TransformTest, RegistersAndLeavesTheIdentityMapAndFreesItsBlock) {
    const LoadedData loaded("<Transform id=\"t\">2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1</Transform>");
    auto& element = loaded.root<telmur60::Transform>();
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    TELMURWrapper_Transform* transform = TELMURWrapper_Transform::create(element, nullptr);
    // Makes sure that the matrix form is the one being tested: had the input been reduced or
    // refused, the block count below would say nothing about a stored matrix.
    ASSERT_EQ(transform->getType(), Type::TrafoMatrix);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(&element), transform);
    EXPECT_STREQ(transform->getID().c_str(), "t");
    delete transform;
    // The element is still alive, so a null answer means that the wrapper removed its entry when
    // it was deleted.
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(&element), nullptr);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

// A single number is not valid content for a transform without a type, and the element fits all
// the same: fitsMe goes by the kind of element and does not read its values.
TEST(TransformTest, FitsTransformsOnly) {
    const LoadedData transform("<Transform id=\"t\">1</Transform>");
    const LoadedData marker("<Marker id=\"m\"/>");
    EXPECT_TRUE(TELMURWrapper_Transform::fitsMe(transform.root<telmur_api::Object>()));
    EXPECT_FALSE(TELMURWrapper_Transform::fitsMe(marker.root<telmur_api::Object>()));
}

// ---------------------------------------------------------------------------------------------
// The matrix type.
// ---------------------------------------------------------------------------------------------

TELMUR_Matrix_4x4 matrixOf(const M16& elements) {
    // A new matrix starts as the identity. The loop overwrites all sixteen elements, so nothing of
    // that start remains.
    TELMUR_Matrix_4x4 m;
    for (int i = 0; i < 16; ++i)
        m[i] = elements[i];
    return m;
}

// The expected values can be followed by hand: the diagonal gives 2 * 3 * 4 * 5 = 120, swapping
// two rows of the identity turns the sign, and a second row that is twice the first gives 0. In
// the last row, multiplying the zero entry by its infinite minor would give NaN, which is equal to
// nothing, so the check would fail.
TEST(MatrixTest, Determinant) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    struct Row {
        M16 m;
        double det;
    };
    const Row rows[] = {
        {kIdentity, 1},
        {{2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5}, 120},
        {{0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -1},
        {{1, 2, 3, 4, 5, 6, 7, 8, 2, 6, 4, 8, 3, 1, 1, 2}, 72},
        {{1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1}, 0},
        // An exactly-zero entry is skipped, so its minor (infinite here) never counts.
        {{0, 1, 0, 0, 1, inf, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, -1},
    };
    // Results are compared exactly. The finite rows hold small whole numbers, whose products and
    // sums a double represents without rounding.
    for (const Row& row : rows)
        EXPECT_EQ(matrixOf(row.m).determinant(), row.det);
}

// This exactness is why a general4 matrix that deviates by 1e-15 keeps its matrix form, while a
// scale within 1e-6 of 1 becomes an identity.
TEST(MatrixTest, IdentityTestHasNoTolerance) {
    EXPECT_TRUE(TELMUR_Matrix_4x4().isIdentity());
    TELMUR_Matrix_4x4 m;
    m[4] = 1e-15;
    EXPECT_FALSE(m.isIdentity());
    // Guards against a test of the form "differs by more than a limit": comparisons of that kind
    // are false for NaN, and the matrix would pass as an identity.
    m[4] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(m.isIdentity());
    // Negative zero is equal to zero, so it does not count as a deviation, although its bits
    // differ.
    m[4] = -0.0;
    EXPECT_TRUE(m.isIdentity());
}

// The last element is scaled as well: 16 becomes 8. Halving is exact in binary, so the results can
// be compared with ==.
TEST(MatrixTest, MultiplyScalesEveryElement) {
    TELMUR_Matrix_4x4 m = matrixOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    m.multiplyBy(0.5);
    EXPECT_EQ(elementsOf(m), (M16{0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5, 8}));
    // Row comes first, then column: (3, 2) is index 3 * 4 + 2 = 14, where 15 became 7.5. With the
    // two swapped it would be index 11 and the value 6.
    EXPECT_EQ(m.at(3, 2), 7.5);
}

} // namespace
