#include "engine/content/Transform.h"

#include "Renderer/DrawChange.h"

#include <cstring>

#include "engine/core/MathF.h"

#include <cmath>
#include <cstring>

namespace Nimbo {

std::shared_ptr<TClipContent> TTransform::Clone() const
{
    return nullptr;
}

void TTransform::SetParentMatrix(const Matrix3& matrix)
{
    if (std::memcmp(&m_parentMatrix, &matrix, sizeof matrix) != 0)
        NoteDrawChange();
    m_parentMatrix = matrix;
    ForgetWorld();
    OnTransformChanged();
}

void TTransform::SetLocalMatrix(const Matrix3& matrix)
{
    if (std::memcmp(&m_localMatrix, &matrix, sizeof matrix) != 0)
        NoteDrawChange();
    m_localMatrix = matrix;
    m_rebuilt = false;
    ForgetWorld();
    OnTransformChanged();
}

const Matrix3& TTransform::WorldMatrix() const
{
    if (!m_worldKept) {
        m_localMatrix.Multiply(m_worldMatrix, m_parentMatrix);
        m_worldKept = true;
    }
    return m_worldMatrix;
}

Matrix3 TTransform::GetWorldMatrix() const
{
    return WorldMatrix();
}

const Matrix3& TTransform::GetDrawMatrix() const
{
    if (!m_drawKept) {
        const Matrix3& world = WorldMatrix();
        bool finite = true;
        for (float value : world.m)
            finite = finite && std::isfinite(value);
        if (finite) {
            // With finite entries every sum of the product with the identity comes to the entry added onto a zero;
            // the kept scale and angle are combined with the identity's as the product combines them.
            const Matrix3 identity;
            for (int i = 0; i < 9; ++i)
                m_drawMatrix.m[i] = 0.0f + world.m[i];
            m_drawMatrix.scaleX = world.scaleX * identity.scaleX;
            m_drawMatrix.scaleY = world.scaleY * identity.scaleY;
            const float sum = world.angle + identity.angle;
            m_drawMatrix.angle = sum >= 0.0f && sum < kTwoPi ? sum : ReduceAngle(sum);
        } else {
            world.Multiply(m_drawMatrix, Matrix3());
        }
        m_drawKept = true;
    }
    return m_drawMatrix;
}

void TTransform::SetPosition(float x, float y)
{
    m_translationX = x;
    m_translationY = y;
    Rebuild();
}

void TTransform::SetWorldPosition(float x, float y)
{
    const NimboVector2 parent = m_parentMatrix.GetTranslation();
    SetPosition(x - parent.x, y - parent.y);
}

bool TTransform::StandsAt(float x, float y) const
{
    const NimboVector2 parent = m_parentMatrix.GetTranslation();
    const float at[2] = {x - parent.x, y - parent.y};
    const float kept[2] = {m_translationX, m_translationY};
    return m_rebuilt && std::memcmp(at, kept, sizeof at) == 0;
}

void TTransform::MoveBy(float dx, float dy)
{
    SetPosition(m_translationX + dx, m_translationY + dy);
}

void TTransform::RotateBy(float radians)
{
    float angle = std::fmod(m_rotation + radians, kTwoPi);
    if (angle < 0.0f)
        angle += kTwoPi;
    m_rotation = angle;
    Rebuild();
}

void TTransform::RotateByDegrees(float degrees)
{
    RotateBy(DegreesToRadians(degrees));
}

void TTransform::SetRotation(float radians)
{
    m_rotation = radians;
    Rebuild();
}

void TTransform::SetScale(float x, float y)
{
    m_scaleX = x;
    m_scaleY = y;
    Rebuild();
}

bool TTransform::IsScaledTo(float x, float y) const
{
    const float scale[2] = {x, y};
    const float kept[2] = {m_scaleX, m_scaleY};
    return m_rebuilt && std::memcmp(scale, kept, sizeof scale) == 0;
}

void TTransform::SetTransformNumbers(float scaleX, float scaleY, float rotation, float translationX, float translationY)
{
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    m_rotation = rotation;
    m_translationX = translationX;
    m_translationY = translationY;
    Rebuild();
}

void TTransform::Rebuild()
{
    // Clips are placed again on every frame with the numbers they had: only a local matrix that changed marks one.
    struct MarkIfChanged
    {
        const Matrix3& matrix;
        const Matrix3 before;
        ~MarkIfChanged()
        {
            if (std::memcmp(&before, &matrix, sizeof before) != 0)
                NoteDrawChange();
        }
    } mark{m_localMatrix, m_localMatrix};
    Matrix3 local;
    if (m_rotation == 0.0f && std::isfinite(m_scaleX) && std::isfinite(m_scaleY) && std::isfinite(m_translationX) &&
        std::isfinite(m_translationY)) {
        // Without a turn, and with finite numbers, the products below come to the scale on the diagonal and the
        // translation in the last column, each summed onto a zero (which turns a negative zero positive); the
        // kept scale is the numbers as they are. Written out, as most clips are never turned.
        local.m[0] = 0.0f + m_scaleX;
        local.m[4] = 0.0f + m_scaleY;
        local.m[6] = 0.0f + m_translationX;
        local.m[7] = 0.0f + m_translationY;
        local.scaleX = m_scaleX;
        local.scaleY = m_scaleY;
        m_localMatrix = local;
        m_rebuilt = true;
        ForgetWorld();
        OnTransformChanged();
        return;
    }
    if (m_rotation != 0.0f && std::isfinite(m_rotation) && std::isfinite(m_scaleX) && std::isfinite(m_scaleY) &&
        std::isfinite(m_translationX) && std::isfinite(m_translationY)) {
        // A turned clip with finite numbers. The rotation leaves zeros in the third row and column and a one in
        // the corner; against those, each sum of the scale's product comes to the scale times the entry added onto a
        // zero, and each sum of the translation's product to the entry (or the translation) added onto a zero.
        // Written out as those sums; each step's angle is the angle plus zero, as its product keeps it.
        local.MakeRotation(m_rotation);
        const auto keepAngle = [&local]() {
            const float sum = local.angle + 0.0f;
            local.angle = sum >= 0.0f && sum < kTwoPi ? sum : ReduceAngle(sum);
        };
        if (m_scaleX != 1.0f || m_scaleY != 1.0f) {
            local.m[0] = 0.0f + m_scaleX * local.m[0];
            local.m[1] = 0.0f + m_scaleY * local.m[1];
            local.m[3] = 0.0f + m_scaleX * local.m[3];
            local.m[4] = 0.0f + m_scaleY * local.m[4];
            local.scaleX = m_scaleX;
            local.scaleY = m_scaleY;
            keepAngle();
        }
        if (m_translationX != 0.0f || m_translationY != 0.0f) {
            local.m[0] = 0.0f + local.m[0];
            local.m[1] = 0.0f + local.m[1];
            local.m[3] = 0.0f + local.m[3];
            local.m[4] = 0.0f + local.m[4];
            local.m[6] = 0.0f + m_translationX;
            local.m[7] = 0.0f + m_translationY;
            keepAngle();
        }
        m_localMatrix = local;
        m_rebuilt = true;
        ForgetWorld();
        OnTransformChanged();
        return;
    }
    if (m_rotation != 0.0f)
        local.MakeRotation(m_rotation);
    if (m_scaleX != 1.0f || m_scaleY != 1.0f)
        local.Scale(m_scaleX, m_scaleY);
    if (m_translationX != 0.0f || m_translationY != 0.0f)
        local.Translate(m_translationX, m_translationY);
    m_localMatrix = local;
    m_rebuilt = true;
    ForgetWorld();
    OnTransformChanged();
}

void TTransform::AssignTransformFrom(const TTransform& other)
{
    NoteDrawChange();
    m_parentMatrix = other.m_parentMatrix;
    m_localMatrix = other.m_localMatrix;
    m_rebuilt = false;
    m_scaleX = other.m_scaleX;
    m_scaleY = other.m_scaleY;
    m_rotation = other.m_rotation;
    m_translationX = other.m_translationX;
    m_translationY = other.m_translationY;
    ForgetWorld();
}

} // namespace Nimbo
