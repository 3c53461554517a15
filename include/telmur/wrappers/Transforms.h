// Transforms and matrices: the 4x4 matrix of doubles and the wrapper of a placement, reduced to
// identity, uniform scaling, translation or a general matrix.
//
// Ownership: a transform owns the one heap block (host allocator) that holds its
// representation; it has none while it is the identity. The SDK element belongs to the loaded
// data and is read only by the constructor.
#pragma once

#include <telmur/Model.h>

#include <Halvoran/BaseDLL.h>
#include <telmur60.h>

#include <cstdint>

class JsonObj;

// A 4x4 matrix of doubles: row r, column c at element 4*r + c; a placement's translation lies
// in elements 12 to 14 and element 15 is the homogeneous factor. Copied by value.
class TELMUR_Matrix_4x4 {
public:
    // The identity.
    constexpr TELMUR_Matrix_4x4() noexcept
        : m_elements{1.0, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0,
                     0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 0.0, 1.0} {}

    // Element i (0 to 15), unchecked.
    constexpr double& operator[](int i) noexcept { return m_elements[i]; }
    constexpr const double& operator[](int i) const noexcept { return m_elements[i]; }
    // Row r, column c (each 0 to 3), unchecked.
    constexpr double& at(int r, int c) noexcept { return m_elements[4 * r + c]; }
    constexpr const double& at(int r, int c) const noexcept { return m_elements[4 * r + c]; }
    // The 16 elements in storage order.
    constexpr const double* elements() const noexcept { return m_elements; }

    // Cofactor expansion along the first row (the minors likewise); entries of an expanded row
    // that are exactly zero are skipped.
    double determinant() const noexcept;
    // True when every element equals the identity's exactly (a NaN never does).
    bool isIdentity() const noexcept;
    // Multiplies all 16 elements by factor.
    void multiplyBy(double factor) noexcept;

private:
    double m_elements[16];
};
static_assert(sizeof(TELMUR_Matrix_4x4) == 16 * sizeof(double));

// A placement of the document: the SDK's transformation type and numbers, checked once by the
// constructor and kept in the most compact of four representations. Problems with the numbers
// are reported with code 19 (or as the SDK's own read result) and leave the identity.
class TELMURWrapper_Transform : public TELMURWrapper_IdObject {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMURWrapper_Transform);

public:
    // The representation a transform holds (stored and written as its number).
    enum TransformationType : std::int32_t {
        Identity = 0,       // nothing stored
        UniformScaling = 1, // one factor
        TrafoMatrix = 2,    // one TELMUR_Matrix_4x4
        Translation = 3,    // one DCoordinate3d
    };

    // A new wrapper owned by the caller, or null when allocation fails; problems with the
    // numbers go into result (may be null).
    static TELMURWrapper_Transform* create(telmur60::Transform& element,
                                           telmur_api::Result* result);
    // True for Transform elements.
    static bool fitsMe(const telmur_api::Object& object);

    TELMURWrapper_Transform(const TELMURWrapper_Transform&) = delete;
    TELMURWrapper_Transform& operator=(const TELMURWrapper_Transform&) = delete;
    // Releases the representation, then leaves the identity map.
    ~TELMURWrapper_Transform() override;

    telmur60::Transform& getTELMURTransform();
    const telmur60::Transform& getTELMURTransform() const;

    TransformationType getType() const noexcept { return m_type; }
    // The factor of a uniform scaling; 1.0 for any other type (nothing is converted).
    double getUniformScalingAbs() const noexcept;
    // The translation of a translation; (0, 0, 0) for any other type (nothing is converted).
    const DCoordinate3d& getTranslationAbs() const noexcept;
    // The matrix of a general matrix; the identity for any other type (nothing is converted).
    const TELMUR_Matrix_4x4& getTrafoMatrixAbs() const noexcept;
    // The transform as a full matrix, whatever its type.
    TELMUR_Matrix_4x4 getAsTrafoMatrix() const noexcept;

    // "Transform".
    const ACL_String& getObjectTypeName() const override;
    // "ClassType", "TransformType", and "Transform" unless the transform is the identity: the
    // factor, [x, y, z], or four rows of four reals.
    void writeToJson(JsonObj& obj) const override;

    // The shared identity matrix and zero coordinate, answered for an identity transform.
    static const TELMUR_Matrix_4x4 s_identityMatrix;
    static const DCoordinate3d s_zeroCoordinate;

protected:
    // Reads and checks the element's numbers (see create).
    TELMURWrapper_Transform(telmur60::Transform& element, telmur_api::Result* result);

private:
    // 16 values read as a 4x4 matrix (value i into element i), kept as `kind` (Translation or
    // TrafoMatrix) unless it is singular, the identity or has no homogeneous factor.
    void readMatrix4x4(TransformationType kind, const telmur_api::Array<double>& values,
                       telmur_api::Result* result);
    // Stores the representation of kind from m (Identity stores nothing).
    void store(TransformationType kind, const TELMUR_Matrix_4x4& m);
    void storeScaling(double factor);
    void storeTranslation(double x, double y, double z);
    void storeMatrix(const TELMUR_Matrix_4x4& m);

    TransformationType m_type; // Identity until the constructor decides otherwise
    void* m_data; // owned block of the kind m_type names (host allocator); null for Identity
};
