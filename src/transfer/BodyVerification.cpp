#include "BodyVerification.h"

#include "platform/Sha256.h"

namespace varnix {

TBodyVerification::TBodyVerification(std::optional<QString> expectedSha256)
    : FExpected(std::move(expectedSha256)), FHash(FExpected ? std::make_unique<TSha256>() : nullptr)
{
}

TBodyVerification::~TBodyVerification() = default;

void TBodyVerification::Add(QByteArrayView bytes)
{
    if (FHash)
        FHash->Add(bytes);
}

void TBodyVerification::AddRest(TSharedFileReader &file)
{
    if (FHash)
        FHash->AddRest(file);
}

bool TBodyVerification::Matches() { return !FHash || FHash->HexDigest() == *FExpected; }

} // namespace varnix
