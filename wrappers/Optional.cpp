// Optional values: what an absent one answers.
#include <telmur/wrappers/Optional.h>

#include "base/StaticStrings.h"

template <> const ACL_String& TELMUR_Optional<ACL_String>::get() const noexcept {
    return m_value ? *m_value : TELMUR_Strings::s_null;
}

template <> const double& TELMUR_Optional<double>::get() const noexcept {
    // get() returns a reference, so the absent answer needs static storage; a local 0.0 would be
    // gone once the call returns.
    static constexpr double kNone = 0.0;
    return m_value ? *m_value : kNone;
}

const ACL_String& TELMUR_InlineString::none() noexcept {
    return TELMUR_Strings::s_null;
}
