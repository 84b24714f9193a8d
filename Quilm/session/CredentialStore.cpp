/*
 * Binds the keychain wrapper to the app's service name.
 */
#include "session/CredentialStore.h"

namespace quilm {

KeychainCredentials::KeychainCredentials() : keychain_("app.quilm.app") {}

} // namespace quilm
