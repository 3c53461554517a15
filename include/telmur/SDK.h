// Format SDK access: the SDK's lifetime, load results and loaded data.
#pragma once

#include <telmur/Module.h>

#include <telmur60.h>
#include <telmur_api.h>

class JsonObj;

// Owns the SDK's lifetime in the process: initialises it on the first load
// and terminates it at unload.
class TELMUR_Core {
public:
    // Terminates the SDK if it is initialised; a failure is printed and the
    // SDK stays initialised.
    static void finalize();
    // Loads a file into roots; the result holds the SDK's errors less the
    // harmless JT-adapter warnings, or code 2 when the SDK cannot start.
    static telmur_api::Result loadFile(const char* fileName,
                                       telmur_api::Array<telmur_api::Handle>& roots);
    // Prints a result to standard output under an optional title.
    static void dumpResult(const char* title, const telmur_api::Result& result);
    // True while the SDK is initialised (for tests and the host).
    static bool isInitialized() { return s_initialized; }

private:
    static bool initialize();
    static bool s_initialized;
};

// The result object a host holds: one SDK result.
class TELMUR_Result {
public:
    TELMUR_Result() = default;
    ~TELMUR_Result() = default;

    telmur_api::Result& asSDKResult() { return m_result; }
    const telmur_api::Result& asSDKResult() const { return m_result; }
    // True when the SDK result is OK.
    bool isOK() const { return m_result.Ok() != 0; }
    // Prints the result with no title.
    void dump();
    // Writes "Error" with "ErrorCode" and "Message" when not OK; nothing when OK.
    void writeToJson(JsonObj& obj) const;

private:
    static void writeToJson(JsonObj& obj, const telmur_api::Result& result);
    telmur_api::Result m_result;
};

// One loaded file: the SDK handles of its root objects, which it owns.
class TELMUR_Data : public TELMUR_Base {
public:
    // Loads the file; a non-null result is replaced by the load result.
    TELMUR_Data(const char* fileName, telmur_api::Result* result);
    // Destroys the handles from the last to the first.
    ~TELMUR_Data() override;
    TELMUR_Data(const TELMUR_Data&) = delete;
    TELMUR_Data& operator=(const TELMUR_Data&) = delete;

    // True when the file loaded exactly one root and it is a Document.
    bool isDocument() const;
    // The first root as a Document; ask isDocument() first.
    telmur60::Document& getDocument() const;
    // The roots the SDK loaded.
    const telmur_api::Array<telmur_api::Handle>& getRoots() const { return *m_roots; }

private:
    telmur_api::Array<telmur_api::Handle>* m_roots; // owned
};
