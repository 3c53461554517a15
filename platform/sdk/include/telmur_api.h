// The format SDK's core: strings, results, arrays, handles, objects and the
// load, initialise and terminate operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace telmur_api {

enum ErrorSeverity : int {
    eInformation = 1,
    eWarning = 2,
    eError = 3,
    eSevere = 4,
    eFatal = 5,
};

// Owned text, or no text at all.
class String {
public:
    String() = default;
    String(const char* text);
    String(const char* text, std::size_t length);
    String(const std::string& text);
    String(std::string&& text) : text_(std::move(text)), hasText_(true) {}
    // The text, or null when there is none.
    operator const char*() const { return hasText_ ? text_.c_str() : nullptr; }
    const char* c_str() const { return hasText_ ? text_.c_str() : nullptr; }
    bool HasText() const { return hasText_; }
    std::size_t Length() const { return text_.size(); }
    // Nonzero when prefix is a prefix of this text (no text is a prefix of everything).
    int StartsWith(const String& prefix) const;
    bool operator==(const String& other) const {
        return hasText_ == other.hasText_ && text_ == other.text_;
    }

private:
    std::string text_;
    bool hasText_ = false;
};

class Error {
public:
    Error() = default;
    Error(int code, ErrorSeverity severity, String message)
        : code_(code), severity_(severity), message_(std::move(message)) {}
    // An error that concerns an element: its line in the file (from 1) and its
    // id (no text when it has none).
    Error(int code, ErrorSeverity severity, String message, int line, String element)
        : code_(code), severity_(severity), message_(std::move(message)), line_(line),
          element_(std::move(element)) {}
    int GetCode() const { return code_; }
    ErrorSeverity GetSeverity() const { return severity_; }
    const String& GetMessage() const { return message_; }
    // The line the error concerns (from 1), or 0 when unknown.
    int GetLine() const { return line_; }
    // The id of the element the error concerns; no text when unknown or absent.
    const String& GetElement() const { return element_; }

private:
    int code_ = 0;
    ErrorSeverity severity_ = eError;
    String message_;
    int line_ = 0;
    String element_;
};

// A list of errors. Ok() when none has severity 3 or more; code and message
// are those of the most severe error (the first of equals).
class Result {
public:
    Result() = default;
    // Code 0 gives an empty result; another code one error of severity 3.
    explicit Result(int code);
    Result(int code, const String& message);
    Result(int code, ErrorSeverity severity, const String& message);
    Result(const Result&) = default;
    Result(Result&&) noexcept = default;
    Result& operator=(const Result&) = default;
    Result& operator=(Result&&) noexcept = default;

    int Ok() const;
    int GetCode() const;
    String GetMessage() const;
    int NumberOfErrors() const { return static_cast<int>(errors_.size()); }
    // The error at index (from 0), or null out of range.
    const Error* GetError(int index) const;
    void AddError(const Error& error) { errors_.push_back(error); }
    void AddError(Error&& error) { errors_.push_back(std::move(error)); }
    void Merge(const Result& other);

private:
    const Error* mostSevere() const;
    std::vector<Error> errors_;
};

// The SDK's allocator, used by Array storage.
struct Allocator {
    static void* Allocate(std::size_t size);
    static void Free(void* ptr);
};

// The SDK's array: elements in index order, storage through Allocator.
template <typename T> class Array {
public:
    Array() = default;
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;
    ~Array() { Clear(); }

    int NumberOfElements() const { return static_cast<int>(size_); }
    int Size() const { return static_cast<int>(size_); }
    T& operator[](int index) { return data_[index]; }
    const T& operator[](int index) const { return data_[index]; }
    T* begin() { return data_; }
    T* end() { return data_ + size_; }
    const T* begin() const { return data_; }
    const T* end() const { return data_ + size_; }

    void Append(const T& value) {
        if (size_ == capacity_)
            grow();
        new (data_ + size_) T(value);
        ++size_;
    }
    void Clear() {
        for (std::size_t i = size_; i > 0; --i)
            data_[i - 1].~T();
        Allocator::Free(data_);
        data_ = nullptr;
        size_ = capacity_ = 0;
    }
    void Reserve(std::size_t n) {
        if (n > capacity_)
            reallocate(n);
    }

private:
    void grow() { reallocate(capacity_ < 4 ? 4 : capacity_ * 2); }
    void reallocate(std::size_t n) {
        T* fresh = static_cast<T*>(Allocator::Allocate(n * sizeof(T)));
        if (!fresh)
            throw std::bad_alloc();
        for (std::size_t i = 0; i < size_; ++i) {
            new (fresh + i) T(std::move(data_[i]));
            data_[i].~T();
        }
        Allocator::Free(data_);
        data_ = fresh;
        capacity_ = n;
    }
    T* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// One 16-bit value per schema class.
using ClassToken = std::uint16_t;

class Object;
namespace detail {
struct LoadedTree;
struct ObjectBuilder;
} // namespace detail

// A handle to an object. Root handles from Load own their loaded tree, which
// Destroy() frees; handles filled by resolve operations own nothing.
class Handle {
public:
    Handle() = default;
    // The object, or null when the handle is empty.
    Object* GetObject() const { return object_; }
    Object* operator->() const { return object_; }
    // Frees the tree a root handle owns once every root of its file is
    // destroyed; the handle becomes empty. A second Destroy of one root (through
    // a copy) does nothing while the tree lives; after that, copies dangle.
    void Destroy();

    // Used by the SDK itself.
    Handle(Object* object, detail::LoadedTree* tree) : object_(object), tree_(tree) {}

private:
    Object* object_ = nullptr;
    detail::LoadedTree* tree_ = nullptr;
};

// An element of a loaded document. Objects belong to the tree of their root
// handle and stay valid until that handle is destroyed; the schema classes of
// telmur60.h derive from this class and add no data of their own. An object
// that was not loaded (constructed by a caller) is of no class and empty.
class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Nonzero when the object is exactly of the class of token.
    int Is(const ClassToken& token) const;
    // Nonzero when the object is of the class of token or of a class below it.
    int IsSubClass(const ClassToken& token) const;
    // The id attribute of an identified object; no text when it has none.
    String GetId() const;
    // The text content as one number; code 12 when it is not exactly one.
    Result GetContent(double& value) const;
    // Appends the text content's numbers; code 12 when one is not a number.
    Result GetContent(Array<double>& values) const;

    // The token of the object's class, 0 when it was not loaded.
    ClassToken GetClassToken() const { return token_; }
    // The element name of the object's class, or "" when it was not loaded.
    const char* GetClassName() const;
    // The line of the element in its file (from 1), or 0 when not loaded.
    int GetLine() const;
    // The loaded file the object belongs to, alive as long as the object (null when it was
    // not loaded), and the object's number in it: from 0, in document order, and below
    // GetFileObjectCount(), so that an array by number can stand for a map of its objects.
    const void* GetFile() const;
    std::uint32_t GetNumber() const { return number_; }
    // How many objects the object's loaded file has (0 when it was not loaded).
    std::uint32_t GetFileObjectCount() const;

protected:
    Object() = default;
    ~Object() = default;

private:
    friend struct detail::ObjectBuilder;
    // All views into the loaded tree, which owns every byte they reach (and
    // which the SDK finds from the object's address). Places in the file are
    // offsets into the tree's copy of it.
    std::uint32_t name_ = 0; // where the element's name starts, for its line
    // Kept child elements, in document order, by their numbers in the tree's
    // arena (half a pointer's size); 0 for none.
    std::uint32_t firstChild_ = 0;
    std::uint32_t nextSibling_ = 0;
    ClassToken token_ = 0;           // 0 for an object that was not loaded
    std::uint8_t enums_[2] = {0, 0}; // enumeration attributes, decoded (0 unknown)
    std::uint32_t number_ = 0;       // in document order among the file's objects
};

// The load options; the default is what the loader uses.
struct Configuration {};

// Initialisation options the SDK requires.
struct InitialisationOptions {
    int schemaVersion = 60;
};
using AllocateFunction = void* (*)(std::size_t);
using FreeFunction = void (*)(void*);

// 0 on success, else an error code: 20 for a schema other than 60, 21 when
// only one of allocate and deallocate is given. A given pair serves Array
// storage until Terminate: arrays must not outlive it. Load needs no Initialise.
int Initialise(int argc, char** argv, const InitialisationOptions& options,
               AllocateFunction allocate = nullptr, FreeFunction deallocate = nullptr);
int Terminate();

// Loads a document file; appends one handle per root object to roots (none
// when the file cannot be read, code 1, or is not well-formed XML, code 3).
// Warnings (severity 2) report what the file's content breaks.
Result Load(const String& fileName, const Configuration& configuration, Array<Handle>& roots);

namespace testing {
// Makes the next Initialise / Terminate answer the given code (0 turns it off).
void failNextInitialise(int code);
void failNextTerminate(int code);
int initialiseCalls();
int terminateCalls();
void resetCounters();
} // namespace testing

} // namespace telmur_api
