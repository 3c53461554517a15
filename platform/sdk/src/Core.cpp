// The SDK's core values (strings, results, the array allocator), its lifetime
// operations and the hooks that let tests make them fail.
#include "telmur_api.h"

#include <cstdlib>

namespace telmur_api {

// Null text and "" stay distinct: only null leaves hasText_ false, and operator== compares that
// flag too.
String::String(const char* text) : hasText_(text != nullptr) {
    if (text)
        text_ = text;
}

// Copies exactly length bytes without looking for a terminator, so zero bytes inside are kept and
// counted by Length().
String::String(const char* text, std::size_t length) : hasText_(text != nullptr) {
    if (text)
        text_.assign(text, length);
}

String::String(const std::string& text) : text_(text), hasText_(true) {}

int String::StartsWith(const String& prefix) const {
    // Tested before this string's own state, so a prefix without text matches even a string
    // without text; the prefix "" does not, as the next test returns 0.
    if (!prefix.hasText_)
        return 1;
    if (!hasText_)
        return 0;
    // compare() cuts the range to the text's length, so a shorter text simply differs: "ab" does
    // not start with "abc".
    return text_.compare(0, prefix.text_.size(), prefix.text_) == 0 ? 1 : 0;
}

Result::Result(int code) {
    if (code != 0)
        errors_.emplace_back(code, eError, String());
}

Result::Result(int code, const String& message) {
    if (code != 0)
        errors_.emplace_back(code, eError, message);
}

Result::Result(int code, ErrorSeverity severity, const String& message) {
    if (code != 0)
        errors_.emplace_back(code, severity, message);
}

const Error* Result::mostSevere() const {
    const Error* worst = nullptr;
    // The strict > keeps the first of equals: severities 2, 3, 3 give the second error. The
    // pointer is into errors_, so it holds only until the list changes.
    for (const Error& error : errors_)
        if (!worst || error.GetSeverity() > worst->GetSeverity())
            worst = &error;
    return worst;
}

// Warnings alone leave this 1 while GetCode() returns the warning's code, so a nonzero code does
// not imply failure.
int Result::Ok() const {
    for (const Error& error : errors_)
        if (error.GetSeverity() >= eError)
            return 0;
    return 1;
}

int Result::GetCode() const {
    const Error* worst = mostSevere();
    return worst ? worst->GetCode() : 0;
}

String Result::GetMessage() const {
    const Error* worst = mostSevere();
    return worst ? worst->GetMessage() : String();
}

const Error* Result::GetError(int index) const {
    if (index < 0 || index >= NumberOfErrors())
        return nullptr;
    return &errors_[static_cast<std::size_t>(index)];
}

void Result::Merge(const Result& other) {
    // Inserting a vector's own range into itself is undefined, since growth invalidates the source
    // iterators; hence the copy.
    if (&other == this) {
        std::vector<Error> copy = errors_;
        errors_.insert(errors_.end(), copy.begin(), copy.end());
        return;
    }
    errors_.insert(errors_.end(), other.errors_.begin(), other.errors_.end());
}

namespace {

// The allocator pair given to Initialise, or none (the C library's).
AllocateFunction s_allocate = nullptr;
FreeFunction s_free = nullptr;

int s_initialiseCalls = 0;
int s_terminateCalls = 0;
int s_failInitialise = 0;
int s_failTerminate = 0;

// Codes of Initialise: the schema the caller asks for is not the one read here,
// or only one of the allocator pair was given.
constexpr int kUnsupportedSchema = 20;
constexpr int kIncompleteAllocator = 21;

} // namespace

void* Allocator::Allocate(std::size_t size) {
    // malloc(0) may return null, which Array would take for exhausted memory and throw.
    if (size == 0)
        size = 1;
    return s_allocate ? s_allocate(size) : std::malloc(size);
}

void Allocator::Free(void* ptr) {
    // Array::Clear passes null for an array that never grew; a caller's deallocate never sees it.
    if (!ptr)
        return;
    if (s_free)
        s_free(ptr);
    else
        std::free(ptr);
}

int Initialise(int, char**, const InitialisationOptions& options, AllocateFunction allocate,
               FreeFunction deallocate) {
    ++s_initialiseCalls;
    // A forced failure is used up by one call, before the options are checked, and leaves the
    // allocator pair as it was.
    if (s_failInitialise != 0) {
        int code = s_failInitialise;
        s_failInitialise = 0;
        return code;
    }
    if (options.schemaVersion != 60)
        return kUnsupportedSchema;
    if ((allocate == nullptr) != (deallocate == nullptr))
        return kIncompleteAllocator;
    // Both are replaced together, so a block is not freed by the other pair's function; two nulls
    // select malloc and free.
    s_allocate = allocate;
    s_free = deallocate;
    return 0;
}

int Terminate() {
    ++s_terminateCalls;
    // A forced failure returns before the reset, so the caller's pair stays in use.
    if (s_failTerminate != 0) {
        int code = s_failTerminate;
        s_failTerminate = 0;
        return code;
    }
    s_allocate = nullptr;
    s_free = nullptr;
    return 0;
}

namespace testing {
void failNextInitialise(int code) {
    s_failInitialise = code;
}
void failNextTerminate(int code) {
    s_failTerminate = code;
}
int initialiseCalls() {
    return s_initialiseCalls;
}
int terminateCalls() {
    return s_terminateCalls;
}
// Clears the counts only; a failure still pending stays armed.
void resetCounters() {
    s_initialiseCalls = 0;
    s_terminateCalls = 0;
}
} // namespace testing

} // namespace telmur_api
