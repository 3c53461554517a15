// Class codes and masks of the run-time class registrar.
#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

HCLRuntimeClass record(const HCLRuntimeClass* base, const char* name) {
    return {base, 0, 0, name, 8, nullptr};
}

bool derives(const HCLRuntimeClass* derived, const HCLRuntimeClass* base) {
    for (; derived; derived = derived->baseClass)
        if (derived == base)
            return true;
    return false;
}

bool codedKindOf(const HCLRuntimeClass* derived, const HCLRuntimeClass* base) {
    return (derived->classCode & base->classMask) == base->classCode;
}

// Every pair of registered records, including those of the loader when it is
// linked: the codes say "kind of" exactly where the chain of bases does.
void expectCodesMatchBaseChains() {
    const std::size_t count = MetaClassInitializer::registeredCount();
    for (std::size_t i = 0; i < count; ++i) {
        const HCLRuntimeClass* d = MetaClassInitializer::registered(i);
        ASSERT_NE(d->classMask, 0u) << d->className << " has no code";
        for (std::size_t j = 0; j < count; ++j) {
            const HCLRuntimeClass* b = MetaClassInitializer::registered(j);
            EXPECT_EQ(codedKindOf(d, b), derives(d, b)) << d->className << " / " << b->className;
        }
    }
}

std::size_t indexOf(const HCLRuntimeClass* wanted) {
    for (std::size_t i = 0; i < MetaClassInitializer::registeredCount(); ++i)
        if (MetaClassInitializer::registered(i) == wanted)
            return i;
    return SIZE_MAX;
}

// Shape > Curve > {Line, Arc > Circle}, Shape > Surface; Solid's base Hidden
// is never registered, so Solid is a root of its own.
struct Shapes {
    HCLRuntimeClass shape = record(nullptr, "Shape");
    HCLRuntimeClass curve = record(&shape, "Curve");
    HCLRuntimeClass line = record(&curve, "Line");
    HCLRuntimeClass arc = record(&curve, "Arc");
    HCLRuntimeClass circle = record(&arc, "Circle");
    HCLRuntimeClass surface = record(&shape, "Surface");
    HCLRuntimeClass hidden = record(nullptr, "Hidden");
    HCLRuntimeClass solid = record(&hidden, "Solid");
};

// Registered derived classes first, and coded, once per process.
Shapes& shapes() {
    static Shapes s;
    static bool registered = [] {
        for (HCLRuntimeClass* r :
             {&s.circle, &s.arc, &s.shape, &s.line, &s.curve, &s.surface, &s.solid})
            MetaClassInitializer{r};
        MetaClassInitializer::init();
        return true;
    }();
    (void)registered;
    return s;
}

TEST(ClassRegistrar, CodesFollowTheTreeOfBaseRecords) {
    Shapes& s = shapes();
    struct Row {
        const HCLRuntimeClass* derived;
        const HCLRuntimeClass* base;
        bool kindOf;
    };
    const Row rows[] = {
        {&s.circle, &s.circle, true},  {&s.circle, &s.arc, true},     {&s.circle, &s.curve, true},
        {&s.circle, &s.shape, true},   {&s.line, &s.curve, true},     {&s.surface, &s.shape, true},
        {&s.arc, &s.circle, false},    {&s.line, &s.arc, false},      {&s.circle, &s.line, false},
        {&s.surface, &s.curve, false}, {&s.curve, &s.surface, false}, {&s.shape, &s.curve, false},
        {&s.solid, &s.shape, false},   {&s.shape, &s.solid, false},   {&s.solid, &s.solid, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(codedKindOf(row.derived, row.base), row.kindOf)
            << row.derived->className << " / " << row.base->className;

    // An unregistered record keeps the zero code and mask of its static record.
    EXPECT_EQ(s.hidden.classCode, 0u);
    EXPECT_EQ(s.hidden.classMask, 0u);
    // Registration order is kept, and a second registration changes nothing.
    const std::size_t count = MetaClassInitializer::registeredCount();
    MetaClassInitializer again(&s.arc);
    EXPECT_EQ(MetaClassInitializer::registeredCount(), count);
    EXPECT_LT(indexOf(&s.circle), indexOf(&s.arc));
    EXPECT_LT(indexOf(&s.arc), indexOf(&s.shape));
    EXPECT_LT(indexOf(&s.surface), indexOf(&s.solid));
    expectCodesMatchBaseChains();
}

TEST(ClassRegistrar, LaterInitCodesNewRecordsAndKeepsEveryCode) {
    Shapes& s = shapes();
    std::vector<std::pair<std::uint64_t, std::uint64_t>> before;
    for (std::size_t i = 0; i < MetaClassInitializer::registeredCount(); ++i)
        before.emplace_back(MetaClassInitializer::registered(i)->classCode,
                            MetaClassInitializer::registered(i)->classMask);

    // New children of coded classes, a new root, a class registered before
    // its base, and one whose direct base is unregistered (it belongs under
    // the nearest registered base, Curve).
    static HCLRuntimeClass ellipse = record(&s.curve, "Ellipse");
    static HCLRuntimeClass polygon = record(&s.shape, "Polygon");
    static HCLRuntimeClass square = record(nullptr, "Square");
    static HCLRuntimeClass rect = record(&polygon, "Rect");
    static HCLRuntimeClass disc = record(&s.circle, "Disc");
    static HCLRuntimeClass bezier = record(&s.curve, "Bezier");
    static HCLRuntimeClass spline = record(&bezier, "Spline");
    static HCLRuntimeClass volume = record(nullptr, "Volume");
    square.baseClass = &rect;
    for (HCLRuntimeClass* r : {&ellipse, &square, &polygon, &rect, &disc, &spline, &volume})
        MetaClassInitializer{r};
    MetaClassInitializer::init();

    for (std::size_t i = 0; i < before.size(); ++i) {
        const HCLRuntimeClass* r = MetaClassInitializer::registered(i);
        EXPECT_EQ(r->classCode, before[i].first) << r->className;
        EXPECT_EQ(r->classMask, before[i].second) << r->className;
    }
    EXPECT_TRUE(codedKindOf(&spline, &s.curve));
    EXPECT_TRUE(codedKindOf(&square, &s.shape));
    EXPECT_FALSE(codedKindOf(&spline, &s.line));
    expectCodesMatchBaseChains();
}

TEST(ClassRegistrar, HasRoomForWideAndDeepTrees) {
    // A root with 12 children, the last of them heading a chain 12 deep in
    // which every class has one more leaf; then, after coding, more children
    // for the root and for a class of the chain.
    static std::deque<std::string> names;       // a deque never moves its elements,
    static std::deque<HCLRuntimeClass> records; // and registered records must stay put
    auto add = [](const HCLRuntimeClass* base) {
        names.push_back("Wide" + std::to_string(names.size()));
        records.push_back(record(base, names.back().c_str()));
        MetaClassInitializer{&records.back()};
        return &records.back();
    };
    HCLRuntimeClass* root = add(nullptr);
    HCLRuntimeClass* child = nullptr;
    for (int i = 0; i < 12; ++i)
        child = add(root);
    HCLRuntimeClass* middle = nullptr;
    for (int depth = 0; depth < 12; ++depth) {
        add(child);
        child = add(child);
        if (depth == 6)
            middle = child;
    }
    MetaClassInitializer::init();
    for (int i = 0; i < 8; ++i)
        add(root);
    for (int i = 0; i < 10; ++i)
        add(middle);
    MetaClassInitializer::init();
    EXPECT_TRUE(codedKindOf(child, root));
    expectCodesMatchBaseChains();
}

TEST(ClassRegistrarDeathTest, StopsRatherThanGiveWrongCodes) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            static HCLRuntimeClass base = record(nullptr, "Crowded");
            static HCLRuntimeClass children[20];
            MetaClassInitializer{&base};
            children[0] = record(&base, "Child");
            MetaClassInitializer{&children[0]};
            MetaClassInitializer::init(); // room for 15 children of Crowded
            for (int i = 1; i < 20; ++i) {
                children[i] = record(&base, "Child");
                MetaClassInitializer{&children[i]};
            }
            MetaClassInitializer::init();
        },
        "no room for a code: too many classes share this base \\(class 'Child'\\)");
    EXPECT_DEATH(
        {
            static HCLRuntimeClass a = record(nullptr, "LoopA");
            static HCLRuntimeClass b = record(&a, "LoopB");
            a.baseClass = &b;
            MetaClassInitializer{&a};
            MetaClassInitializer{&b};
            MetaClassInitializer::init();
        },
        "the chain of base records loops");
}

} // namespace
