#include "engine/content/Clip.h"

#include "Renderer/DrawChange.h"

#include "Renderer/GuiGraphics.h"
#include "engine/content/LoadArena.h"
#include "engine/content/RenderModifer.h"
#include "engine/content/Scene.h"
#include "engine/content/TransModifer.h"
#include "engine/core/System.h"
#include "engine/ui/ZoomManager.h"

#include <algorithm>
#include <cstring>

namespace Nimbo {

namespace {

// A traversal holds no counted reference to the clips, contents and modifiers it is inside of: an atomic count up
// and down for each of them, on every frame, costs more than the rest of the walk. What it is inside of is listed
// here instead, and whatever is taken out of a clip while it is listed is held until its call returns, exactly as
// long as a counted reference in the call would have held it.
thread_local std::vector<const void*> t_walking;
thread_local std::vector<std::shared_ptr<const void>> t_held;

bool IsWalking(const void* object)
{
    return std::find(t_walking.begin(), t_walking.end(), object) != t_walking.end();
}

template <class T> void HoldIfWalking(const std::shared_ptr<T>& object)
{
    if (object && !t_walking.empty() && IsWalking(object.get()))
        t_held.push_back(object);
}

// Lists the object for the scope; when it ends, lets go of what was held for it.
class Walking
{
public:
    explicit Walking(const void* object) : m_object(object) { t_walking.push_back(object); }
    ~Walking()
    {
        t_walking.pop_back();
        if (!t_held.empty())
            Release();
    }
    Walking(const Walking&) = delete;
    Walking& operator=(const Walking&) = delete;

private:
    // Out of line, so that the common end of a walk, with nothing held, stays a few instructions in the walk itself.
    __attribute__((noinline)) void Release()
    {
        if (IsWalking(m_object))
            return;
        // Taken out of the list first: what is let go of may run code that walks clips of its own.
        std::vector<std::shared_ptr<const void>> released;
        for (size_t i = t_held.size(); i-- > 0;)
            if (t_held[i].get() == m_object) {
                released.push_back(std::move(t_held[i]));
                t_held.erase(t_held.begin() + static_cast<std::ptrdiff_t>(i));
            }
    }

    const void* m_object;
};

} // namespace

std::shared_ptr<Clip> Clip::Create(std::string_view name, const std::weak_ptr<Scene>& scene)
{
    // One allocation for the clip and its count, from the load arena during a load: scenes make thousands of
    // clips at a time.
    struct Made : Clip
    {
        Made(std::string_view name, std::weak_ptr<Scene>&& scene) : Clip(name, std::move(scene)) {}
    };
    // The scene's count goes up before the new clip's memory is written, not after: an atomic count waits for the
    // stores before it, and those to fresh memory are slow.
    std::weak_ptr<Scene> sceneRef = scene;
    std::shared_ptr<Clip> clip = MakeShared<Made>(name, std::move(sceneRef));
    clip->m_self = clip;
    return clip;
}

std::shared_ptr<Clip> Clip::CreateDetached(const std::string& name)
{
    return Create(name, std::weak_ptr<Scene>());
}

Clip::Clip(std::string_view name, std::weak_ptr<Scene>&& scene) : m_scene(std::move(scene)), m_name(name) {}

Clip::Clip(const Clip& other, std::weak_ptr<Scene>&& scene)
    : TTransform(other), m_variantMask(other.m_variantMask), m_visible(other.m_visible),
      m_drawCenter(other.m_drawCenter), m_drawAbsolute(other.m_drawAbsolute), m_absoluteSize(other.m_absoluteSize),
      m_scene(std::move(scene)), m_inheritedColor(other.m_inheritedColor), m_ownColor(other.m_ownColor),
      m_name(other.m_name), m_centerColor(other.m_centerColor)
{
}

Clip::Modifiers& Clip::ModifiersToSet()
{
    if (!m_modifiers)
        m_modifiers = std::make_unique<Modifiers>();
    return *m_modifiers;
}

void Clip::SetTransModifier(std::shared_ptr<TTransModifer> modifier)
{
    NoteDrawChange();
    if (modifier) {
        MarkUpdateWork();
        MarkDrawWork();
    }
    if (modifier || m_modifiers)
        ModifiersToSet().trans = std::move(modifier);
}

void Clip::SetRenderModifier(std::shared_ptr<TRenderModifer> modifier)
{
    NoteDrawChange();
    if (modifier)
        MarkDrawWork();
    if (modifier || m_modifiers)
        ModifiersToSet().render = std::move(modifier);
}

Clip::~Clip()
{
    // A clip that goes ends the answers of the clips below it and of whatever held it (its weak references expire).
    NoteShownChange();
    RemoveAllChildren();
}

std::shared_ptr<TClipContent> Clip::Clone() const
{
    return nullptr;
}

void Clip::Draw(Graphics&, const Matrix3&) {}

void Clip::SetTransform(const Matrix3&) {}

void Clip::SetInheritedColor(const Color& color)
{
    NoteDrawChange();
    m_inheritedColor = color;
    HandDownColour();
}

bool Clip::MeetsSceneMask() const
{
    std::shared_ptr<Scene> scene = m_scene.lock();
    return !scene || (scene->GetVariantMask() & m_variantMask) != 0;
}

Clip::SceneMask Clip::TakeSceneMask() const
{
    SceneMask taken;
    taken.scene = &m_scene;
    if (std::shared_ptr<Scene> scene = m_scene.lock()) {
        taken.alive = true;
        taken.mask = scene->GetVariantMask();
    }
    return taken;
}

bool Clip::MeetsSceneMask(const SceneMask& taken) const
{
    // The same scene as the traversal's top clip (both references share their owner): its mask, as taken there.
    // The top clip's caller holds the clip, and a live scene holds its root, so the scene cannot go meanwhile.
    if (taken.scene && !m_scene.owner_before(*taken.scene) && !taken.scene->owner_before(m_scene))
        return !taken.alive || (taken.mask & m_variantMask) != 0;
    return MeetsSceneMask();
}

void Clip::Update(float seconds)
{
    if (m_updateWork)
        UpdateTree(seconds, TakeSceneMask());
}

void Clip::MarkUpdateWork()
{
    // Up to the first clip that is marked already: every clip above a marked one is marked, and so is every
    // marked clip in the marks its parent keeps.
    if (m_updateWork)
        return;
    m_updateWork = true;
    const Clip* child = this;
    for (Clip* parent = m_parentClip; parent; child = parent, parent = parent->m_parentClip) {
        parent->AddChildMarks(child, kMarkUpdate);
        if (parent->m_updateWork)
            break;
        parent->m_updateWork = true;
    }
}

void Clip::MarkDrawWork()
{
    // A marked clip has its parents marked up to the first hidden one, which keeps its own mark until shown.
    if (m_drawWork)
        return;
    m_drawWork = true;
    MarkDrawWorkAbove();
}

void Clip::MarkDrawWorkAbove()
{
    const Clip* child = this;
    for (Clip* parent = m_parentClip; parent; child = parent, parent = parent->m_parentClip) {
        parent->AddChildMarks(child, kMarkDraw);
        if (parent->m_drawWork)
            break;
        parent->m_drawWork = true;
    }
}

void Clip::MirrorMarks()
{
    // A clip being attached knows its parent a moment before the parent lists it: the parent then takes the marks
    // as it lists it.
    if (m_parentClip) {
        const int index = m_parentClip->IndexOfListed(this);
        if (index >= 0)
            m_parentClip->m_childMarks[static_cast<size_t>(index)] = OwnMarks();
    }
}

void Clip::AddChildMarks(const Clip* child, std::uint8_t marks)
{
    const int index = IndexOfListed(child);
    if (index >= 0)
        m_childMarks[static_cast<size_t>(index)] |= marks;
}

int Clip::IndexOfListed(const Clip* child) const
{
    const std::size_t hint = child->m_indexInParent;
    if (hint < m_children.size() && m_children[hint].get() == child)
        return static_cast<int>(hint);
    const int index = IndexOf(child);
    if (index >= 0)
        child->m_indexInParent = static_cast<std::uint32_t>(index);
    return index;
}

size_t Clip::NextAfterMovedChild(const Clip* walked, size_t i, const Clip*& walkedAhead)
{
    // Compared by address only: a child that left the list may be gone.
    const int at = IndexOf(walked);
    if (at < 0)
        return i; // it left: the child after it has taken its place
    const size_t index = static_cast<size_t>(at);
    m_childMarks[index] = walked->OwnMarks();
    if (index < i)
        return index + 1; // children before it left
    // Children came before it, or it was moved behind the others (brought to the front): the walk goes on where
    // it was and passes it by there.
    walkedAhead = walked;
    return i;
}

bool Clip::UpdatesItself() const
{
    if (m_absoluteSize || m_parentByHand || (m_modifiers && m_modifiers->trans))
        return true;
    // A content held by a clip that does not own it tells that clip nothing when it starts animating.
    return m_content && (m_content->HasUpdateWork() || !m_content->IsOwnedBy(m_self));
}

void Clip::UpdateTree(float seconds, const SceneMask& taken)
{
    if (!MeetsSceneMask(taken))
        return;
    const Walking walking(this);
    if (TClipContent* content = m_content.get()) {
        const Walking inContent(content);
        content->Update(seconds);
    }
    // By index: an update may add or remove children of this clip, and each child is still updated once. A child
    // whose subtree has nothing to do is passed by on its mark here, without reading the child; one that gains
    // something meanwhile is marked before the walk reaches it. The marks of a child are taken again after its
    // walk.
    const Clip* walkedAhead = nullptr;
    for (size_t i = 0; i < m_children.size();) {
        // The marks first: a child passed by on its mark is not read at all.
        const Clip* const child = (m_childMarks[i] & kMarkUpdate) ? m_children[i].get() : nullptr;
        if (!child || child == walkedAhead) {
            ++i;
            continue;
        }
        m_children[i]->UpdateTree(seconds, taken);
        i = NextAfterWalked(child, i, walkedAhead);
    }
    if (std::shared_ptr<TTransModifer> modifier = (m_modifiers ? m_modifiers->trans : nullptr))
        modifier->Update(seconds);
    if (m_absoluteSize) {
        if (std::shared_ptr<IZoomManager> zoom = System::GetZoomManager()) {
            const float scale = zoom->GetViewTransform().GetScale().x;
            SetScale(scale, scale);
        }
    }
    bool work = UpdatesItself();
    for (size_t i = 0; !work && i < m_childMarks.size(); ++i)
        work = (m_childMarks[i] & kMarkUpdate) != 0;
    m_updateWork = work;
}

void Clip::OnTransformChanged()
{
    // Nothing takes the world matrix from a clip without children whose content has no use for it (most pictures,
    // texts and rectangles, or a clip being built): it is worked out when something asks for it.
    const bool contentTakes = m_content && m_content->TakesTransform();
    if (!contentTakes && m_children.empty())
        return;
    const Matrix3 world = GetWorldMatrix();
    if (contentTakes) {
        std::shared_ptr<TClipContent> content = m_content;
        content->SetTransform(world);
    }
    // Handing matrices down runs nothing that could take a child away: the children need no holding.
    for (size_t i = 0; i < m_children.size(); ++i)
        m_children[i]->SetParentMatrix(world);
}

void Clip::DrawWithParent(Graphics& graphics, const Matrix3& offset)
{
    SceneMask taken = TakeSceneMask();
    const Matrix3 identity;
    taken.identityOffset = std::memcmp(&offset, &identity, sizeof identity) == 0;
    taken.drawsNothing = Graphics::DrawsNothing();
    DrawTree(graphics, offset, taken);
}

void Clip::DrawTree(Graphics& graphics, const Matrix3& offset, const SceneMask& taken)
{
    if (!m_visible || (taken.drawsNothing && !m_drawWork) || !MeetsSceneMask(taken))
        return;
    const Walking walking(this);

    // Only the content takes the final matrix: a clip without one, or a walk that draws nothing, leaves it out.
    Matrix3 final;
    TClipContent* const content = m_content.get();
    if (std::shared_ptr<TTransModifer> modifier = (m_modifiers ? m_modifiers->trans : nullptr)) {
        // A transform modifier moves on with time and marks nothing: a clip that shows one is taken to change.
        NoteDrawChange();
        // The content and children take the modified matrices; they keep them until the next transform change.
        const Matrix3 saved = GetLocalMatrix();
        Matrix3 modified;
        modifier->GetMatrix().Multiply(modified, saved);
        SetLocalMatrix(modified);
        const Matrix3 world = GetWorldMatrix();
        RestoreLocalMatrix(saved);
        world.Multiply(final, offset);
    } else if (!content || taken.drawsNothing) {
    } else if (taken.identityOffset) {
        final = GetDrawMatrix();
    } else {
        GetWorldMatrix().Multiply(final, offset);
    }

    Graphics* context = &graphics;
    if (m_drawAbsolute) {
        if (GuiGraphics* gui = GetGuiGraphics(graphics))
            context = gui;
    }
    std::shared_ptr<TRenderModifer> renderModifier = m_modifiers ? m_modifiers->render : nullptr;
    // So are a render modifier and a content that does not mark its own changes; contents that do mark what their
    // updates change.
    if (renderModifier) {
        NoteDrawChange();
        renderModifier->Before(*this, *context);
    }
    if (TClipContent* drawn = m_content.get()) {
        const Walking inContent(drawn);
        if (!drawn->MarksDrawChanges())
            NoteDrawChange();
        drawn->Draw(*context, final);
    }
    // A hidden child is passed by here on the marks this clip keeps of it, without a call or a read of the child.
    // The next child to be walked has its flags and kept draw matrix fetched ahead while this one's subtree is
    // drawn: a scene's clips lie far apart.
    // When nothing is drawn, a child whose subtree only draws is passed by too, and the mark of this clip is
    // worked out again from its own content and modifiers and its shown children's marks: nothing in a hidden
    // subtree does anything when drawn, and its mark, kept, marks this clip again when it is shown.
    bool drawWork = false;
    if (taken.drawsNothing)
        drawWork = renderModifier || m_parentByHand || (m_modifiers && m_modifiers->trans) ||
                   (m_content && !m_content->DrawsWithoutEffect());
    const std::uint8_t walked = taken.drawsNothing ? std::uint8_t(kMarkDraw | kMarkVisible) : std::uint8_t(kMarkVisible);
    // Each child is drawn once, in order, even when a drawing removes or moves children (see UpdateTree).
    const Clip* walkedAhead = nullptr;
    for (size_t i = 0; i < m_children.size();) {
        const Clip* const child = (m_childMarks[i] & walked) == walked ? m_children[i].get() : nullptr;
        if (!child || child == walkedAhead) {
            ++i;
            continue;
        }
        for (size_t next = i + 1; next < m_children.size(); ++next)
            if ((m_childMarks[next] & walked) == walked) {
                m_children[next]->PrefetchForDraw();
                break;
            }
        m_children[i]->DrawTree(*context, offset, taken);
        i = NextAfterWalked(child, i, walkedAhead);
    }
    if (renderModifier)
        renderModifier->After(*this, *context);
    if (taken.drawsNothing) {
        for (size_t i = 0; !drawWork && i < m_childMarks.size(); ++i)
            drawWork = (m_childMarks[i] & walked) == walked;
        m_drawWork = drawWork;
    }
}

void Clip::DrawAt(Graphics& graphics, float x, float y)
{
    Matrix3 offset;
    offset.MakeTranslation(x, y);
    DrawWithParent(graphics, offset);
}

void Clip::Draw(Graphics& graphics)
{
    DrawAt(graphics, 0.0f, 0.0f);
}

std::shared_ptr<Clip> Clip::FindChildByNames(const std::string* names, int count) const
{
    if (!names || count <= 0)
        return nullptr;
    const int index = IndexOfName(names[0]);
    if (index < 0)
        return nullptr;
    const std::shared_ptr<Clip>& child = m_children[static_cast<size_t>(index)];
    return count == 1 ? child : child->FindChildByNames(names + 1, count - 1);
}

std::shared_ptr<Clip> Clip::FindChildByNames(const std::vector<std::string>& names) const
{
    return FindChildByNames(names.data(), static_cast<int>(names.size()));
}

std::vector<std::string> Clip::SplitPath(const std::string& path)
{
    // Split per call into a list of its own: look-ups may nest (a content looking up clips while it is found).
    std::vector<std::string> names;
    std::string name;
    for (char c : path) {
        if (c == '.') {
            names.push_back(name);
            name.clear();
        } else {
            name += c;
        }
    }
    if (!name.empty())
        names.push_back(name);
    return names;
}

std::shared_ptr<Clip> Clip::FindChild(const std::string& path) const
{
    if (path.empty())
        return nullptr;
    // A plain name is its own one-name path: no list to split it into.
    if (path.find('.') == std::string::npos)
        return FindChildByNames(&path, 1);
    // The names are walked in place, as SplitPath cuts them: an empty name between two dots, none after a
    // trailing dot. Nothing runs during the walk, so the clips on the way need no holding.
    const Clip* clip = this;
    const std::shared_ptr<Clip>* found = nullptr;
    for (std::size_t start = 0;;) {
        const std::size_t dot = path.find('.', start);
        if (dot == std::string::npos && start == path.size())
            break;
        const std::size_t end = dot == std::string::npos ? path.size() : dot;
        const int index = clip->IndexOfName(std::string_view(path.data() + start, end - start));
        if (index < 0)
            return nullptr;
        found = &clip->m_children[static_cast<size_t>(index)];
        clip = found->get();
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return found ? *found : nullptr;
}

void Clip::SetSceneOfTree(const std::weak_ptr<Scene>& scene)
{
    NoteDrawChange();
    m_scene = scene;
    for (const auto& child : m_children)
        child->SetSceneOfTree(scene);
}

std::shared_ptr<TRenderable> Clip::GetRenderable() const
{
    return std::dynamic_pointer_cast<TRenderable>(m_content);
}

std::shared_ptr<TTransform> Clip::GetTransform() const
{
    if (std::shared_ptr<Clip> self = m_self.lock())
        return self;
    return std::make_shared<TTransform>();
}

std::shared_ptr<Clip> Clip::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return m_children[static_cast<size_t>(index)];
}

std::string Clip::GetFullPath() const
{
    if (std::shared_ptr<Clip> parent = m_parent.lock())
        return parent->GetFullPath() + "." + m_name;
    return m_name;
}

std::shared_ptr<Clip> Clip::Clone()
{
    return CloneLeavingOut(nullptr);
}

std::shared_ptr<Clip> Clip::CloneLeavingOut(const Clip* leftOut)
{
    // One allocation for the copy and its count, as Create makes clips.
    struct Copied : Clip
    {
        Copied(const Clip& source, std::weak_ptr<Scene>&& scene) : Clip(source, std::move(scene)) {}
    };
    std::weak_ptr<Scene> sceneRef = m_scene; // counted before the copy is written, as in Create
    std::shared_ptr<Clip> copy = MakeShared<Copied>(*this, std::move(sceneRef));
    copy->m_self = copy;
    if (m_modifiers) {
        if (m_modifiers->trans)
            copy->SetTransModifier(m_modifiers->trans->Clone());
        if (m_modifiers->render)
            copy->SetRenderModifier(m_modifiers->render->Clone());
    }
    if (m_content)
        copy->SetContentRef(m_content->Clone());
    copy->m_children.reserve(m_children.size());
    copy->m_childMarks.reserve(m_children.size());
    for (const std::shared_ptr<Clip>& child : m_children) {
        if (child.get() == leftOut)
            continue;
        std::shared_ptr<Clip> childCopy = child->CloneLeavingOut(leftOut);
        childCopy->m_parent = copy;
        childCopy->m_parentClip = copy.get();
        childCopy->m_indexInParent = static_cast<std::uint32_t>(copy->m_children.size());
        copy->m_childMarks.push_back(childCopy->OwnMarks());
        copy->m_children.push_back(std::move(childCopy));
    }
    return copy;
}

Color Clip::GetColor() const
{
    return ColorMultiply(m_ownColor, m_inheritedColor);
}

bool Clip::HitTestContent(float x, float y) const
{
    std::shared_ptr<TClipContent> content = m_content;
    return content && content->HitTestContent(x, y);
}

bool Clip::HitTest(float x, float y) const
{
    Matrix3 inverse = GetWorldMatrix();
    inverse.Invert();
    const NimboVector2 local = inverse.TransformPoint({x, y});
    return HitTestContent(local.x, local.y);
}

std::shared_ptr<Clip> Clip::FindClipAtParent(float x, float y)
{
    const NimboVector2 world = GetWorldMatrix().TransformPoint({x, y});
    return FindClipAt(world.x, world.y);
}

std::shared_ptr<Clip> Clip::FindClipAt(float x, float y)
{
    if (HitTest(x, y))
        return m_self.lock();
    for (size_t i = 0; i < m_children.size(); ++i) {
        std::shared_ptr<Clip> child = m_children[i];
        if (std::shared_ptr<Clip> found = child->FindClipAt(x, y))
            return found;
    }
    return nullptr;
}

void Clip::SetContentRef(const std::shared_ptr<TClipContent>& content)
{
    NoteDrawChange();
    HoldIfWalking(m_content);
    m_content = content;
    AdoptContent();
}

void Clip::SetContent(std::shared_ptr<TClipContent> content)
{
    NoteDrawChange();
    HoldIfWalking(m_content);
    m_content = std::move(content);
    AdoptContent();
}

void Clip::SetContentThatIgnoresTransform(std::shared_ptr<TClipContent> content)
{
    NoteDrawChange();
    HoldIfWalking(m_content);
    m_content = std::move(content);
    if (m_content) {
        m_content->SetOwner(m_self);
        MarkUpdateWork();
        MarkDrawWork();
    }
}

void Clip::AdoptContent()
{
    if (m_content) {
        m_content->SetOwner(m_self);
        MarkUpdateWork();
        MarkDrawWork();
        if (m_content->TakesTransform())
            m_content->SetTransform(GetWorldMatrix());
    }
}

void Clip::SetDrawCenter(bool drawCenter, uint32_t centerColor)
{
    NoteDrawChange();
    m_drawCenter = drawCenter;
    m_centerColor = centerColor;
}

void Clip::ApplyTransModifier()
{
    if (!m_modifiers || !m_modifiers->trans)
        return;
    Matrix3 applied;
    GetLocalMatrix().Multiply(applied, m_modifiers->trans->GetMatrix());
    SetLocalMatrix(applied);
}

bool Clip::HasChildNamed(const std::string& name) const
{
    return IndexOfName(name) >= 0;
}

int Clip::IndexOf(const Clip* child) const
{
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child)
            return static_cast<int>(i);
    return -1;
}

int Clip::IndexOfName(const std::string& name) const
{
    return IndexOfName(std::string_view(name));
}

int Clip::IndexOfName(std::string_view name) const
{
    // Siblings tend to be numbered ("room_1", "room_2", ...): names of equal length are told apart by their last
    // byte before the whole of them is compared.
    const std::size_t length = name.size();
    const char* const text = name.data();
    for (size_t i = 0; i < m_children.size(); ++i) {
        const std::string& other = m_children[i]->m_name;
        if (other.size() == length &&
            (length == 0 || (other[length - 1] == text[length - 1] && std::memcmp(other.data(), text, length) == 0)))
            return static_cast<int>(i);
    }
    return -1;
}

void Clip::Attach(const std::shared_ptr<Clip>& clip, size_t index)
{
    Attach(clip, index, GetWorldMatrix());
}

void Clip::Attach(std::shared_ptr<Clip> clip, size_t index, const Matrix3& world, bool unseen)
{
    NoteDrawChange();
    if (!unseen)
        NoteShownChange();
    clip->m_parent = m_self;
    clip->m_parentClip = this;
    clip->SetParentMatrix(world);
    // Room for a few at once: most clips that get children get several, and a loaded scene adds them one by one.
    if (m_children.capacity() == 0) {
        m_children.reserve(4);
        m_childMarks.reserve(4);
    }
    const bool work = clip->m_updateWork;
    const bool drawWork = clip->m_drawWork;
    const std::uint8_t marks = clip->OwnMarks();
    if (index >= m_children.size()) {
        clip->m_indexInParent = static_cast<std::uint32_t>(m_children.size());
        m_children.push_back(std::move(clip));
        m_childMarks.push_back(marks);
    } else {
        clip->m_indexInParent = static_cast<std::uint32_t>(index);
        m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(clip));
        m_childMarks.insert(m_childMarks.begin() + static_cast<std::ptrdiff_t>(index), marks);
    }
    if (work)
        MarkUpdateWork();
    if (drawWork)
        MarkDrawWork();
}

void Clip::DetachAt(size_t index)
{
    NoteDrawChange();
    // Held until erased: the child may have no other owner.
    std::shared_ptr<Clip> child = m_children[index];
    HoldIfWalking(child);
    NoteShownChange();
    child->m_parent.reset();
    child->m_parentClip = nullptr;
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(index));
    m_childMarks.erase(m_childMarks.begin() + static_cast<std::ptrdiff_t>(index));
}

std::shared_ptr<Clip> Clip::CreateChild(const std::shared_ptr<TClipContent>& content, const std::string& name)
{
    if (!name.empty() && HasChildNamed(name))
        return nullptr;
    std::shared_ptr<Clip> clip = Create(name, m_scene);
    Attach(clip, m_children.size());
    clip->SetContentRef(content);
    return clip;
}

std::shared_ptr<Clip> Clip::CreateChildByValue(std::shared_ptr<TClipContent> content, const std::string& name)
{
    return CreateChild(content, name);
}

std::shared_ptr<Clip> Clip::CreateChildAfter(const std::shared_ptr<Clip>& after,
                                             const std::shared_ptr<TClipContent>& content, const std::string& name)
{
    if (!name.empty() && HasChildNamed(name))
        return nullptr;
    const int index = IndexOf(after.get());
    std::shared_ptr<Clip> clip = Create(name, m_scene);
    Attach(clip, index < 0 ? m_children.size() : static_cast<size_t>(index) + 1);
    clip->SetContentRef(content);
    return clip;
}

std::shared_ptr<Clip> Clip::AddCopyOf(const std::shared_ptr<Clip>& source)
{
    return AddCopyAfter(nullptr, source);
}

std::shared_ptr<Clip> Clip::AddCopyAfter(const std::shared_ptr<Clip>& after, const std::shared_ptr<Clip>& source)
{
    if (!source || (!source->m_name.empty() && HasChildNamed(source->m_name)))
        return nullptr;
    const int index = after ? IndexOf(after.get()) : -1;
    std::shared_ptr<Clip> copy = source->Clone();
    Attach(copy, index < 0 ? m_children.size() : static_cast<size_t>(index) + 1);
    return copy;
}

std::shared_ptr<Clip> Clip::ReplaceChildAt(size_t index, const std::shared_ptr<Clip>& clip, const std::string& name,
                                           bool keepTransform)
{
    NoteDrawChange();
    const std::shared_ptr<Clip> replaced = m_children[index];
    NoteShownChange();
    clip->m_parent = m_self;
    clip->m_parentClip = this;
    clip->m_name = name;
    clip->SetParentMatrix(GetWorldMatrix());
    if (keepTransform)
        clip->AssignTransformFrom(*replaced);
    clip->OnTransformChanged();
    replaced->m_parent.reset();
    replaced->m_parentClip = nullptr;
    HoldIfWalking(replaced);
    clip->m_indexInParent = static_cast<std::uint32_t>(index);
    m_children[index] = clip;
    m_childMarks[index] = clip->OwnMarks();
    if (clip->m_updateWork)
        MarkUpdateWork();
    if (clip->m_drawWork)
        MarkDrawWork();
    return clip;
}

std::shared_ptr<Clip> Clip::ReplaceChildWithCopy(const std::shared_ptr<Clip>& source, const std::string& name,
                                                 bool keepTransform)
{
    if (!source || source->m_name.empty())
        return nullptr;
    const int index = IndexOfName(name);
    if (index < 0)
        return nullptr;
    return ReplaceChildAt(static_cast<size_t>(index), source->Clone(), name, keepTransform);
}

std::shared_ptr<Clip> Clip::ReplaceChildWithNew(std::shared_ptr<TClipContent> content, const std::string& name,
                                                bool keepTransform)
{
    if (name.empty())
        return nullptr;
    const int index = IndexOfName(name);
    if (index < 0)
        return nullptr;
    std::shared_ptr<Clip> clip = ReplaceChildAt(static_cast<size_t>(index), Create(name, m_scene), name, keepTransform);
    clip->SetContent(std::move(content));
    return clip;
}

bool Clip::IsSelfOrDescendantOf(const Clip* clip) const
{
    if (!clip)
        return false;
    if (this == clip)
        return true;
    // A clip without children has no descendants but itself: the common case of a clip being added.
    if (clip->m_children.empty())
        return false;
    for (std::shared_ptr<Clip> ancestor = m_parent.lock(); ancestor; ancestor = ancestor->m_parent.lock())
        if (ancestor.get() == clip)
            return true;
    return false;
}

bool Clip::IsSelfOrDescendantOf(const std::shared_ptr<Clip>& clip) const
{
    return IsSelfOrDescendantOf(clip.get());
}

bool Clip::IsShownWithParents() const
{
    for (const Clip* clip = this;;) {
        if (!clip->IsVisible())
            return false;
        if (clip->m_parentClip)
            clip = clip->m_parentClip;
        else if (clip->m_parent.expired())
            return true;
        else
            return clip->m_parent.lock()->IsShownWithParents(); // a parent set by hand that does not list it
    }
}

void Clip::SetParent(const std::shared_ptr<Clip>& parent)
{
    NoteDrawChange();
    if (parent && parent->IsSelfOrDescendantOf(this))
        return;
    // The clip stays in the children of whatever lists it: that parent goes on walking it on every update, and
    // the address is kept only of a parent that lists it, which clears it before it goes.
    MarkUpdateWork();
    MarkDrawWork();
    // From now on the clip reports every mark (see OwnMarks), to the parent that lists it and to the new one.
    m_parentByHand = true;
    MirrorMarks();
    NoteShownChange();
    m_parent = parent;
    m_parentClip = parent && parent->IndexOf(this) >= 0 ? parent.get() : nullptr;
    MirrorMarks();
}

void Clip::BringToFront(const std::shared_ptr<Clip>& child)
{
    NoteDrawChange();
    const int index = IndexOf(child.get());
    if (index < 0)
        return;
    const std::uint8_t marks = m_childMarks[static_cast<size_t>(index)];
    m_children.erase(m_children.begin() + index);
    m_childMarks.erase(m_childMarks.begin() + index);
    m_children.push_back(child);
    m_childMarks.push_back(marks);
}

void Clip::SendToBack(const std::shared_ptr<Clip>& child)
{
    NoteDrawChange();
    const int index = IndexOf(child.get());
    if (index < 0)
        return;
    const std::uint8_t marks = m_childMarks[static_cast<size_t>(index)];
    m_children.erase(m_children.begin() + index);
    m_childMarks.erase(m_childMarks.begin() + index);
    m_children.insert(m_children.begin(), child);
    m_childMarks.insert(m_childMarks.begin(), marks);
}

void Clip::MoveAbove(const std::shared_ptr<Clip>& child, const std::shared_ptr<Clip>& reference)
{
    NoteDrawChange();
    const int index = IndexOf(child.get());
    if (index < 0)
        return;
    const std::uint8_t marks = m_childMarks[static_cast<size_t>(index)];
    m_children.erase(m_children.begin() + index);
    m_childMarks.erase(m_childMarks.begin() + index);
    const int referenceIndex = IndexOf(reference.get());
    m_children.insert(referenceIndex < 0 ? m_children.end() : m_children.begin() + referenceIndex + 1, child);
    m_childMarks.insert(referenceIndex < 0 ? m_childMarks.end() : m_childMarks.begin() + referenceIndex + 1, marks);
}

bool Clip::AddChild(const std::shared_ptr<Clip>& clip)
{
    // A clip that is this one or one of its ancestors would close a loop in the tree.
    if (!clip || IsSelfOrDescendantOf(clip.get()))
        return false;
    if (!clip->m_name.empty() && HasChildNamed(clip->m_name))
        return false;
    if (std::shared_ptr<Clip> oldParent = clip->m_parent.lock())
        oldParent->RemoveChild(clip);
    Attach(clip, m_children.size());
    return true;
}

bool Clip::AddNewChild(const std::shared_ptr<Clip>& clip)
{
    if (!clip || clip.get() == this || !clip->m_children.empty() || !clip->m_parent.expired())
        return AddChild(clip);
    if (!clip->m_name.empty() && HasChildNamed(clip->m_name))
        return false;
    Attach(clip, m_children.size());
    return true;
}

bool Clip::AddNewChild(std::shared_ptr<Clip>&& clip, const Matrix3& world)
{
    if (!clip || clip.get() == this || !clip->m_children.empty() || !clip->m_parent.expired())
        return AddChild(clip);
    if (!clip->m_name.empty() && HasChildNamed(clip->m_name))
        return false;
    Attach(std::move(clip), m_children.size(), world);
    return true;
}

bool Clip::AddNewChildOfNewName(std::shared_ptr<Clip>&& clip, const Matrix3& world)
{
    if (!clip || clip.get() == this || !clip->m_children.empty() || !clip->m_parent.expired())
        return AddChild(clip);
    Attach(std::move(clip), m_children.size(), world, true);
    return true;
}

bool Clip::AddNewCopy(std::shared_ptr<Clip>&& copy, const Matrix3& world, bool nameIsNew)
{
    if (!copy || copy.get() == this || !copy->m_parent.expired())
        return AddChild(copy);
    if (!nameIsNew && !copy->m_name.empty() && HasChildNamed(copy->m_name))
        return false;
    Attach(std::move(copy), m_children.size(), world, true);
    return true;
}

bool Clip::InsertAt(const std::shared_ptr<Clip>& reference, const std::shared_ptr<Clip>& clip, bool after)
{
    if (!clip || !reference || IsSelfOrDescendantOf(clip.get()))
        return false;
    if (IndexOf(reference.get()) < 0 || HasChildNamed(clip->m_name))
        return false;
    if (std::shared_ptr<Clip> oldParent = clip->m_parent.lock())
        oldParent->RemoveChild(clip);
    // Looked up again: leaving the old parent may have moved the reference when that parent was this clip.
    const int index = IndexOf(reference.get());
    Attach(clip, static_cast<size_t>(index) + (after ? 1 : 0));
    return true;
}

bool Clip::InsertBefore(const std::shared_ptr<Clip>& reference, const std::shared_ptr<Clip>& clip)
{
    return InsertAt(reference, clip, false);
}

bool Clip::InsertAfter(const std::shared_ptr<Clip>& reference, const std::shared_ptr<Clip>& clip)
{
    return InsertAt(reference, clip, true);
}

bool Clip::RemoveChildByRenderable(const std::shared_ptr<TRenderable>& renderable)
{
    // No renderable names no child: an empty pointer would otherwise match the first clip without content.
    if (!renderable)
        return false;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i]->GetRenderable() == renderable) {
            DetachAt(i);
            return true;
        }
    return false;
}

bool Clip::RemoveChildByName(const std::string& name)
{
    if (name.empty())
        return false;
    const int index = IndexOfName(name);
    if (index < 0)
        return false;
    DetachAt(static_cast<size_t>(index));
    return true;
}

bool Clip::RemoveChild(const std::shared_ptr<Clip>& clip)
{
    const int index = IndexOf(clip.get());
    if (index < 0)
        return false;
    DetachAt(static_cast<size_t>(index));
    return true;
}

void Clip::RemoveAllChildren()
{
    NoteDrawChange();
    NoteShownChange();
    Children children;
    children.swap(m_children);
    m_childMarks.clear();
    for (const std::shared_ptr<Clip>& child : children) {
        child->m_parent.reset();
        child->m_parentClip = nullptr;
        HoldIfWalking(child);
    }
    children.clear();
    HoldIfWalking(m_content);
    m_content.reset();
}

void Clip::SetColorArgb(uint32_t argb)
{
    SetColor(Color::ColorFromArgb(argb));
}

void Clip::SetOwnColorArgb(uint32_t argb)
{
    NoteDrawChange();
    m_ownColor = Color::ColorFromArgb(argb);
}

void Clip::SetColor(const Color& color)
{
    NoteDrawChange();
    m_ownColor = color;
    HandDownColour();
}

namespace {

bool IsOpaqueWhite(const Color& c)
{
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

} // namespace

Color Clip::EffectiveColour() const
{
    // White times white is white; most clips of a scene are white under white. A white clip under a colour, or a
    // coloured clip under white, keeps the colour through the product's own short cut.
    return IsOpaqueWhite(m_ownColor) && IsOpaqueWhite(m_inheritedColor) ? m_ownColor
                                                                        : ColorMultiply(m_ownColor, m_inheritedColor);
}

void Clip::TakeInheritedColor(const Color& color)
{
    NoteDrawChange();
    m_inheritedColor = color;
    if (m_content)
        m_content->SetInheritedColor(EffectiveColour());
}

void Clip::HandDownColour()
{
    const Color effective = EffectiveColour();
    // Handing a colour down changes no tree, so the children and the content are used in place: a scene's whole
    // tree is walked this way after every load. A loaded tree is far larger than the caches, so the fields the walk
    // reads in the children and the content are fetched ahead, all at once, instead of one miss after another.
    if (m_content)
        __builtin_prefetch(m_content.get());
    for (const std::shared_ptr<Clip>& child : m_children) {
        __builtin_prefetch(&child->m_content);
        __builtin_prefetch(&child->m_children);
    }
    const std::size_t count = m_children.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The next child's content and list of children, whose addresses are known by now, while this child's
        // subtree is walked.
        if (i + 1 < count) {
            const Clip& next = *m_children[i + 1];
            __builtin_prefetch(next.m_content.get());
            __builtin_prefetch(next.m_children.data());
        }
        Clip& child = *m_children[i];
        child.m_inheritedColor = effective;
        child.HandDownColour();
    }
    if (m_content)
        m_content->SetInheritedColor(effective);
}

} // namespace Nimbo
