// Owning pointers for the OpenSSL objects this area uses.
#pragma once

#include <memory>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace slidebank::ossl {

// One stateless deleter serves all the aliases below: unique_ptr calls it with its own pointer
// type, and overload resolution picks the matching OpenSSL free function. An alias for another
// type needs its overload here first.
struct Free {
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(EVP_MD_CTX* p) const { EVP_MD_CTX_free(p); }
    void operator()(EVP_MD* p) const { EVP_MD_free(p); }
    void operator()(BIGNUM* p) const { BN_free(p); }
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
    // Frees an array allocated by OpenSSL, such as OSSL_PARAM_BLD_to_param returns, never one
    // built on the stack.
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
};

using PKey = std::unique_ptr<EVP_PKEY, Free>;
using PKeyCtx = std::unique_ptr<EVP_PKEY_CTX, Free>;
using MdCtx = std::unique_ptr<EVP_MD_CTX, Free>;
using Md = std::unique_ptr<EVP_MD, Free>;
using Bn = std::unique_ptr<BIGNUM, Free>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, Free>;
using Params = std::unique_ptr<OSSL_PARAM, Free>;

} // namespace slidebank::ossl
