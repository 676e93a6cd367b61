#pragma once
// The transform every clip is: a parent matrix (the parent clip's world matrix) and a local matrix rebuilt from
// rotation, scale and translation. A point is rotated first, then scaled along the parent's axes, then
// translated; the world matrix applies the local matrix first, then the parent matrix.

#include "engine/content/ClipContent.h"
#include "engine/core/Matrix3.h"
#include "engine/core/NimboVector2.h"

namespace Nimbo {

class TTransform : public TRenderable
{
public:
    TTransform() = default;
    TTransform(const TTransform&) = default;
    TTransform& operator=(const TTransform&) = default;

    // A bare transform cannot be copied through the content interface.
    std::shared_ptr<TClipContent> Clone() const override;
    // Called after every change of the parent or local matrix.
    virtual void OnTransformChanged() {}

    void SetParentMatrix(const Matrix3& matrix);
    // Stores the matrix as given; the rotation, scale and translation numbers stay as they were.
    void SetLocalMatrix(const Matrix3& matrix);
    NimboVector2 GetPosition() const { return {m_translationX, m_translationY}; }
    float GetRotation() const { return m_rotation; }
    NimboVector2 GetScale() const { return {m_scaleX, m_scaleY}; }
    // The local matrix applied before the parent matrix; worked out once after each change and kept.
    Matrix3 GetWorldMatrix() const;
    // The world matrix times the identity, as a draw without offset takes it; worked out once after each change.
    const Matrix3& GetDrawMatrix() const;
    Matrix3 GetLocalMatrix() const { return m_localMatrix; }
    const Matrix3& GetParentMatrix() const { return m_parentMatrix; }
    NimboVector2 GetWorldPosition() const { return GetWorldMatrix().GetTranslation(); }

    void SetPosition(float x, float y);
    // Places the clip by the parent's translation only: the parent's rotation and scale are not undone.
    void SetWorldPosition(float x, float y);
    // True when SetWorldPosition(x, y) would change nothing: the translation is that already, bit for bit, the
    // local matrix is the one the numbers make, and its last change was handed on (not put there by hand).
    bool StandsAt(float x, float y) const;
    void MoveBy(float dx, float dy);
    // Wraps the sum into [0, 2 pi).
    void RotateBy(float radians);
    void RotateByDegrees(float degrees);
    // Stores the angle as given, without wrapping.
    void SetRotation(float radians);
    void SetScale(float x, float y);
    // True when SetScale(x, y) would change nothing: the scale is that already, bit for bit, and the local matrix is
    // the one the numbers make, its last change handed on (as StandsAt tells for a position).
    bool IsScaledTo(float x, float y) const;
    void SetScaleVector(const NimboVector2& scale) { SetScale(scale.x, scale.y); }
    void SetScaleUniform(float scale) { SetScale(scale, scale); }
    void ScaleBy(const NimboVector2& factors) { SetScale(m_scaleX * factors.x, m_scaleY * factors.y); }
    // Sets all five numbers with one rebuild of the local matrix: what a series of the calls above gives, for a
    // caller that works the numbers out itself.
    void SetTransformNumbers(float scaleX, float scaleY, float rotation, float translationX, float translationY);

protected:
    // Where the draw matrix is kept, whether or not it is up to date.
    const Matrix3& GetKeptDrawMatrix() const { return m_drawMatrix; }
    // The kept world matrix, worked out first when a change made it stale.
    const Matrix3& WorldMatrix() const;
    // Rebuilds the local matrix from the five numbers and announces the change.
    void Rebuild();
    // Copies both matrices and the five numbers, not the owner.
    void AssignTransformFrom(const TTransform& other);
    // Puts a local matrix back without announcing it (the draw traversal's temporary modifier matrix).
    void RestoreLocalMatrix(const Matrix3& matrix)
    {
        m_localMatrix = matrix;
        m_rebuilt = false;
        ForgetWorld();
    }

private:
    void ForgetWorld()
    {
        m_worldKept = false;
        m_drawKept = false;
    }

    Matrix3 m_parentMatrix;
    Matrix3 m_localMatrix;
    // The local matrix was last made from the numbers by Rebuild, which handed it on.
    bool m_rebuilt = false;
    float m_scaleX = 1.0f;
    float m_scaleY = 1.0f;
    float m_rotation = 0.0f;
    float m_translationX = 0.0f;
    float m_translationY = 0.0f;
    // The world and draw matrices as last worked out; each good while its flag holds (both matrices unchanged
    // since). The draw matrix and the flags come last, next to what a clip's draw walk reads of its own members.
    // Both start unset, as nothing reads them before they are worked out: building a scene's thousands of clips
    // then writes two matrices less per clip.
    mutable bool m_worldKept = false;
    mutable bool m_drawKept = false;
    mutable Matrix3 m_worldMatrix{Matrix3::Unset{}};
    mutable Matrix3 m_drawMatrix{Matrix3::Unset{}};
};

} // namespace Nimbo
