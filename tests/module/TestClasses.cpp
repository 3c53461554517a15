// Definitions of the tests' run-time classes, in the order of their ids.
#include "TestClasses.h"

TELMUR_DEFINE_RUNTIME_CLASS(TestShape, TELMUR_ObjectBase);
TELMUR_DEFINE_RUNTIME_CLASS(TestCircle, TestShape);
TELMUR_DEFINE_RUNTIME_CLASS(TestSquare, TestShape);
TELMUR_DEFINE_RUNTIME_CLASS(TestPlain, TELMUR_Base);

const HCLRuntimeClass s_objectBaseRecordAtStart = *TELMUR_ObjectBase::Class();
const HCLRuntimeClass s_testPlainRecordAtStart = *TestPlain::Class();

namespace {
const ACL_String s_circle("Circle");
const ACL_String s_square("Square");
} // namespace

const ACL_String& TestCircle::getObjectTypeName() const {
    return s_circle;
}

const ACL_String& TestSquare::getObjectTypeName() const {
    return s_square;
}
