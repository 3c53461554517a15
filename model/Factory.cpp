// The factories of the root and identified wrappers: each descends to the most specific wrapper
// class whose SDK class the object belongs to.
#include <telmur/Model.h>
#include <telmur/wrappers/Descriptive.h>
#include <telmur/wrappers/ProductStructure.h>
#include <telmur/wrappers/Transforms.h>

#include <telmur60.h>

// Turns an SDK object into a newly allocated wrapper by testing its SDK class and passing it to
// the create of the first branch that matches. An identified object takes two steps: the root
// factory hands it to TELMURWrapper_IdObject::create, which tests it again against narrower
// classes. An object that fits no branch gets the plain wrapper of the level it has reached.
TELMURWrapper_Object* TELMURWrapper_Object::create(telmur_api::Object& object,
                                                   telmur_api::Result* result) {
    if (object.IsSubClass(telmur60::telmurClassApplicationRef))
        return TELMURWrapper_ApplicationRef::create(static_cast<telmur60::ApplicationRef&>(object),
                                                    result);
    if (object.IsSubClass(telmur60::telmurClassIdObject))
        return TELMURWrapper_IdObject::create(static_cast<telmur60::IdObject&>(object), result);
    if (object.IsSubClass(telmur60::telmurClassUserValue))
        return TELMURWrapper_UserValue::create(static_cast<telmur60::UserValue&>(object), result);
    return new TELMURWrapper_Object(object);
}

TELMURWrapper_IdObject* TELMURWrapper_IdObject::create(telmur60::IdObject& object,
                                                       telmur_api::Result* result) {
    // The class test comes before the cast because static_cast checks nothing at run time.
    if (object.IsSubClass(telmur60::telmurClassDescriptionObject))
        return TELMURWrapper_DescriptionObject::create(
            static_cast<telmur60::DescriptionObject&>(object), result);
    if (object.IsSubClass(telmur60::telmurClassDocumentHeader))
        return TELMURWrapper_DocumentHeader::create(static_cast<telmur60::DocumentHeader&>(object),
                                                    result);
    if (object.IsSubClass(telmur60::telmurClassTransform))
        return TELMURWrapper_Transform::create(static_cast<telmur60::Transform&>(object), result);
    // Constructing this wrapper also registers it in the identity map under the object's address.
    return new TELMURWrapper_IdObject(object);
}
