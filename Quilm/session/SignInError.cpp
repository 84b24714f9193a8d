#include "session/SignInError.h"

namespace quilm {

SignInError SignInError::from(const APIError& error) {
    (void)error;
    return refused({});
}

std::string SignInError::errorDescription() const {
    return text_;
}

} // namespace quilm
