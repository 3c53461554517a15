// Run-time classes of the tests' own, declared with the library's macros, and
// access to the private members of run-time classes.
#pragma once

#include <telmur/Model.h>
#include <telmur/Module.h>

#include <cstdint>

// Reaches the private statics of run-time classes (a friend of each).
struct TELMUR_RuntimeClassAccess {
    template <class T> static std::int32_t classId() { return T::uniqueClassId; }
    template <class T> static int uniqueToken(int localToken) {
        return T::UniqueTokenMapping(localToken);
    }
    template <class T> static std::uint16_t localToken(int uniqueToken) {
        return T::LocalTokenMapping(uniqueToken);
    }
};

// TestShape (abstract) <- TestCircle <- TestRing (no record of its own)
//                      <- TestSquare
// TestPlain derives from TELMUR_Base directly.
class TestShape : public TELMUR_ObjectBase {
    TELMUR_DECLARE_RUNTIME_CLASS(TestShape);
};

class TestCircle : public TestShape {
    TELMUR_DECLARE_RUNTIME_CLASS(TestCircle);

public:
    const ACL_String& getObjectTypeName() const override;
};

class TestRing : public TestCircle {};

class TestSquare : public TestShape {
    TELMUR_DECLARE_RUNTIME_CLASS(TestSquare);

public:
    const ACL_String& getObjectTypeName() const override;
};

class TestPlain : public TELMUR_Base {
    TELMUR_DECLARE_RUNTIME_CLASS(TestPlain);
};

// Copies of two records taken when the test program started, after the
// loader's process attach and before any test ran.
extern const HCLRuntimeClass s_objectBaseRecordAtStart;
extern const HCLRuntimeClass s_testPlainRecordAtStart;
