/*
 * Keeps the GPU copies of textures and mesh data in step with the frame, then replays the
 * primitive list as draw calls. Texture changes go through update_texture, which must run before a
 * mesh that shows the texture is drawn. update_buffers packs the meshes into two shared buffers
 * and records one byte range per mesh. render walks the same list in the same order and takes
 * those ranges by position, so both calls need an identical list. Callbacks are prepared in
 * update_buffers and painted in render, with resources_ as the state they share.
 */
#include "painter/renderer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <fmt/format.h>

#include "painter/damage.h"
#include "painter/log.h"

namespace vorna::painter {

namespace {

// Round half away from zero, then saturate into u32 (negative and NaN give 0).
uint32_t to_pixels(float points, float ppp) {
    // Half pixels move outwards: 10.25 points at 2 pixels per point is 20.5, which becomes 21.
    float v = std::round(points * ppp);
    // The negated test also catches NaN, for which every comparison is false; converting NaN or a
    // value below zero to unsigned would be undefined.
    if (!(v > 0.0f))
        return 0;
    // The limit is 2^32, which a float holds exactly. From there on the cast would be undefined,
    // so it has to be caught first.
    if (v >= 4294967296.0f)
        return std::numeric_limits<uint32_t>::max();
    return static_cast<uint32_t>(v);
}

// Lets update_buffers skip the uniform write when nothing changed. A NaN in the size only costs a
// repeated write in each frame.
bool locals_equal(const Locals& a, const Locals& b) {
    // Exact float comparison: a NaN always differs.
    return a.screen_size[0] == b.screen_size[0] && a.screen_size[1] == b.screen_size[1] &&
           a.dithering == b.dithering && a.predictable_texture_filtering == b.predictable_texture_filtering;
}

// Gives null both for an empty pointer and for a callback of another type. update_buffers and
// render both choose through this function, so a callback that is not prepared is not painted
// either. The result is borrowed from the primitive.
PainterCallback* own_callback(const PaintCallback& cb) {
    return dynamic_cast<PainterCallback*>(cb.callback.get());
}

} // namespace

// The kind is part of the text because a managed and a user texture may carry the same number.
std::string TextureId::text() const {
    return kind == TextureKind::Managed ? fmt::format("Managed({})", value) : fmt::format("User({})", value);
}

// Rounds the edges, not the width, so two clips that share an edge in points also share it in
// pixels, without gap or overlap.
std::optional<ScissorRect> scissor_for(const Rect& clip, const TargetSize& size) {
    float ppp = size.pixels_per_point;
    uint32_t min_x = to_pixels(clip.min_x, ppp), min_y = to_pixels(clip.min_y, ppp);
    uint32_t max_x = to_pixels(clip.max_x, ppp), max_y = to_pixels(clip.max_y, ppp);
    uint32_t x0 = std::min(min_x, size.width_px);
    uint32_t y0 = std::min(min_y, size.height_px);
    // The lower bound x0 keeps the later subtraction from wrapping when the clip is inverted or
    // off the target. With a width of 100, edges 21 and 120 give x0 = 21, x1 = 100 and a width of
    // 79; edges 150 and 180 both become 100, which leaves nothing.
    uint32_t x1 = std::clamp(max_x, x0, size.width_px);
    uint32_t y1 = std::clamp(max_y, y0, size.height_px);
    if (x1 - x0 == 0 || y1 - y0 == 0)
        return std::nullopt;
    return ScissorRect{x0, y0, x1 - x0, y1 - y0};
}

// Doubling keeps slowly growing frames from reallocating each time, and a big jump gets exactly
// what it needs. From 20480 bytes, a need of 20500 gives 40960, while a need of 50000 gives 50000.
// The capacity never shrinks.
uint64_t grown_capacity(uint64_t capacity, uint64_t required) {
    if (capacity >= required)
        return capacity;
    return std::max(capacity * 2, required);
}

// Holds the Gpu by reference, and the destructor still calls it, so the Gpu must outlive the
// renderer.
Renderer::Renderer(Gpu& gpu, TextureFormat output, const RendererSettings& settings)
    : gpu_(gpu), settings_(settings) {
    linear_ = is_srgb(output);
    if (linear_)
        log(Level::Warn, fmt::format("Detected a linear (sRGBA aware) framebuffer {}. The painter prefers "
                                     "Rgba8Unorm or Bgra8Unorm",
                                     format_name(output)));
    uniform_buffer_ = gpu_.create_buffer(BufferKind::Uniform, sizeof(Locals), "painter_uniform_buffer");
    Locals initial;
    initial.dithering = settings.dithering ? 1 : 0;
    initial.predictable_texture_filtering = settings.predictable_texture_filtering ? 1 : 0;
    gpu_.write_buffer(uniform_buffer_, 0,
                      std::span(reinterpret_cast<const uint8_t*>(&initial), sizeof(initial)));
    // The last written content starts as zeros, so the first sized frame writes the uniform.
    locals_ = Locals{};
    // Needs the uniform buffer to exist already. That buffer is never replaced afterwards, unlike
    // the mesh buffers, so the group made here serves for the renderer's whole life.
    auto mesh = gpu_.create_mesh_pipeline(output, linear_, settings, uniform_buffer_);
    pipeline_ = mesh.pipeline;
    uniform_group_ = mesh.uniform_group;
    // 1024 vertices of 20 bytes, so 20480 bytes; upload replaces the buffer once a frame needs
    // more.
    vertex_buffer_.capacity = initial_vertex_capacity;
    vertex_buffer_.buffer =
        gpu_.create_buffer(BufferKind::Vertex, vertex_buffer_.capacity, "painter_vertex_buffer");
    vertex_buffer_.ranges.reserve(64);
    index_buffer_.capacity = initial_index_capacity;
    index_buffer_.buffer =
        gpu_.create_buffer(BufferKind::Index, index_buffer_.capacity, "painter_index_buffer");
    index_buffer_.ranges.reserve(64);
}

// User textures have a zero texture handle, so for them only the bind group is destroyed.
Renderer::~Renderer() {
    for (auto& [id, t] : textures_) {
        if (t.bind_group)
            gpu_.destroy_group(t.bind_group);
        if (t.texture)
            gpu_.destroy_texture(t.texture);
    }
    gpu_.destroy_buffer(vertex_buffer_.buffer);
    gpu_.destroy_buffer(index_buffer_.buffer);
    gpu_.destroy_buffer(uniform_buffer_);
}

// Hands the bind group over to the renderer: free_texture and the destructor destroy it. The zero
// texture and the absent options mark the entry as a user texture, which makes update_texture
// refuse patches for it.
void Renderer::register_user_texture(TextureId id, Handle bind_group) {
    textures_[id] = GpuTexture{0, bind_group, std::nullopt};
    versions_[id] = next_version_++;
}

// Without a position the delta is a whole new image and gets a new texture; with one it is written
// into the existing texture. Both ways end in the same sampler, write and table steps.
void Renderer::update_texture(TextureId id, const ImageDelta& delta) {
    // Widened before multiplying: 65536 by 65536 would wrap to 0 in 32 bits.
    uint64_t texels = uint64_t(delta.width) * delta.height;
    const TextureFormat format = delta.coverage ? TextureFormat::Alpha8Unorm : TextureFormat::Rgba8Unorm;
    // The texel limit is tested first so that the multiplication by 4 cannot overflow. A 2 by 2
    // image must bring 16 bytes, or 4 when it holds coverage.
    if (texels > std::numeric_limits<uint32_t>::max() ||
        texels * (delta.coverage ? 1 : 4) != delta.pixels.size())
        internal_failure("Mismatch between texture size and texel count");
    Handle texture = 0;
    Handle group = 0;
    uint32_t x = 0, y = 0;
    std::optional<GpuTexture> old;
    if (delta.pos) {
        auto it = textures_.find(id);
        if (it == textures_.end())
            internal_failure("Tried to update a texture that has not been allocated yet.");
        // A copy, because erasing the entry on the next line would leave a reference dangling. The
        // entry is put back once the write is done.
        GpuTexture entry = it->second;
        textures_.erase(it);
        if (!entry.texture || !entry.options)
            internal_failure("Tried to update user texture.");
        // The patch's bytes are laid out for its own format, so a coverage patch cannot go into an
        // RGBA texture or the reverse.
        if (gpu_.texture_format(entry.texture) != format)
            internal_failure("Mismatch between texture format and patch");
        texture = entry.texture;
        x = static_cast<uint32_t>(delta.pos->first);
        y = static_cast<uint32_t>(delta.pos->second);
        // A bind group ties the texture to one sampler. With equal options it can be kept;
        // otherwise it goes, and the zero group makes the code below build another.
        if (*entry.options == delta.options)
            group = entry.bind_group;
        else
            gpu_.destroy_group(entry.bind_group);
    } else {
        texture = gpu_.create_texture(Extent{delta.width, delta.height, 1}, format, false,
                                      ("painter_texture_" + id.text()).c_str());
        // The replaced entry is only remembered here and destroyed at the end, after the table
        // points to the new texture.
        auto it = textures_.find(id);
        if (it != textures_.end())
            old = it->second;
    }
    if (!group) {
        // Textures with equal options share one sampler, so free_texture leaves samplers alone.
        auto s = samplers_.find(delta.options);
        if (s == samplers_.end()) {
            SamplerDesc desc{delta.options.magnification, delta.options.minification, delta.options.wrap};
            s = samplers_.emplace(delta.options, gpu_.create_sampler(desc)).first;
        }
        group = gpu_.create_texture_group(texture, s->second);
    }
    gpu_.write_texture(texture, x, y, delta.width, delta.height, delta.pixels);
    textures_[id] = GpuTexture{texture, group, delta.options};
    // A patch keeps the texture handle but changes its content, so it needs a new number as well.
    versions_[id] = next_version_++;
    if (old) {
        if (old->bind_group)
            gpu_.destroy_group(old->bind_group);
        if (old->texture)
            gpu_.destroy_texture(old->texture);
    }
}

// An unknown id is ignored. The version entry goes too, but next_version_ keeps counting, so an id
// that is set again later gets a number not used before.
void Renderer::free_texture(TextureId id) {
    auto it = textures_.find(id);
    if (it == textures_.end())
        return;
    if (it->second.bind_group)
        gpu_.destroy_group(it->second.bind_group);
    if (it->second.texture)
        gpu_.destroy_texture(it->second.texture);
    textures_.erase(it);
    versions_.erase(id);
}

// Packs either the indices or the vertices of the meshes end to end into one buffer. The caller
// passes the exact byte total, which must be above zero and match what the loop copies.
void Renderer::upload(MeshBuffer& buffer, BufferKind kind, const char* label, uint64_t required,
                      uint64_t count, bool indices, std::span<const ClippedPrimitive> primitives) {
    buffer.ranges.clear();
    uint64_t capacity = grown_capacity(buffer.capacity, required);
    if (capacity != buffer.capacity) {
        // The old content need not be carried over, since each upload rewrites the buffer from
        // offset 0.
        gpu_.destroy_buffer(buffer.buffer);
        buffer.capacity = capacity;
        buffer.buffer = gpu_.create_buffer(kind, capacity, label);
    }
    std::span<uint8_t> staging = gpu_.staging_write(buffer.buffer, 0, required);
    if (staging.size() < required) {
        internal_failure(fmt::format("Failed to create staging buffer for {} data. {} count: {}. Required {} "
                                     "buffer size: {}. Actual size {} and capacity: {} (bytes)",
                                     indices ? "index" : "vertex", indices ? "Index" : "Vertex", count,
                                     indices ? "index" : "vertex", required, buffer.capacity,
                                     buffer.capacity));
    }
    uint64_t offset = 0;
    for (const auto& prim : primitives) {
        const Mesh* mesh = std::get_if<Mesh>(&prim.primitive);
        if (!mesh)
            continue;
        uint64_t bytes =
            indices ? mesh->indices.size() * sizeof(uint32_t) : mesh->vertices.size() * sizeof(Vertex);
        // An empty vector may return a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (bytes)
            std::memcpy(staging.data() + offset,
                        indices ? static_cast<const void*>(mesh->indices.data()) : mesh->vertices.data(),
                        bytes);
        // An empty mesh also gets a range, so that render's cursors stay in step. Meshes with 3, 0
        // and 6 indices give [0, 12), [12, 12) and [12, 36).
        buffer.ranges.emplace_back(offset, offset + bytes);
        offset += bytes;
    }
}

std::vector<Handle> Renderer::update_buffers(std::span<const ClippedPrimitive> primitives,
                                             const TargetSize& size) {
    Locals locals;
    // The size is in points, the unit of the vertex positions: 1920 pixels at 1.5 pixels per point
    // give 1280.
    locals.screen_size[0] = static_cast<float>(size.width_px) / size.pixels_per_point;
    locals.screen_size[1] = static_cast<float>(size.height_px) / size.pixels_per_point;
    locals.dithering = settings_.dithering ? 1 : 0;
    locals.predictable_texture_filtering = settings_.predictable_texture_filtering ? 1 : 0;
    if (!locals_equal(locals, locals_)) {
        gpu_.write_buffer(uniform_buffer_, 0,
                          std::span(reinterpret_cast<const uint8_t*>(&locals), sizeof(locals)));
        locals_ = locals;
    }

    // The totals are needed up front because each upload asks for its staging memory in one piece.
    uint64_t vertex_count = 0, index_count = 0;
    std::vector<PainterCallback*> callbacks;
    for (const auto& prim : primitives) {
        if (const Mesh* mesh = std::get_if<Mesh>(&prim.primitive)) {
            vertex_count += mesh->vertices.size();
            index_count += mesh->indices.size();
        } else if (auto* cb = own_callback(std::get<PaintCallback>(prim.primitive))) {
            callbacks.push_back(cb);
        } else {
            log(Level::Warn, "Unknown paint callback: expected vorna::painter::PainterCallback");
        }
    }
    if (index_count > 0)
        upload(index_buffer_, BufferKind::Index, "painter_index_buffer", index_count * sizeof(uint32_t),
               index_count, true, primitives);
    if (vertex_count > 0)
        upload(vertex_buffer_, BufferKind::Vertex, "painter_vertex_buffer", vertex_count * sizeof(Vertex),
               vertex_count, false, primitives);

    std::vector<Handle> commands;
    // Each prepare runs before the first finish_prepare, so the second step can rely on what other
    // callbacks put into resources_. The command lists are returned in that same order.
    for (auto* cb : callbacks)
        for (Handle h : cb->prepare(gpu_, size, resources_))
            commands.push_back(h);
    for (auto* cb : callbacks)
        for (Handle h : cb->finish_prepare(gpu_, resources_))
            commands.push_back(h);
    return commands;
}

// Repeats the whole list for each area. The primitives must be those given to the last
// update_buffers call, because ranges are matched by position alone.
void Renderer::render(RenderPass& pass, std::span<const ClippedPrimitive> primitives, const TargetSize& size,
                      std::span<const ScissorRect> areas, std::span<const ScissorRect> boxes) const {
    const ScissorRect whole{0, 0, size.width_px, size.height_px};
    // The span points at the local above, which therefore has to be a named variable that lives as
    // long as the loop.
    const std::span<const ScissorRect> targets = areas.empty() ? std::span(&whole, 1) : areas;
    const bool cut = !areas.empty();
    for (const ScissorRect& area : targets) {
        size_t index_cursor = 0, vertex_cursor = 0;
        // Set at the start of an area and after a painted callback, which may have changed the
        // viewport, pipeline or bind groups. The next primitive then restores them.
        bool reset = true;
        for (size_t p = 0; p < primitives.size(); ++p) {
            const auto& prim = primitives[p];
            if (reset) {
                pass.set_viewport(0, 0, static_cast<float>(size.width_px),
                                  static_cast<float>(size.height_px));
                pass.set_pipeline(pipeline_);
                pass.bind_group(0, uniform_group_);
                reset = false;
            }
            auto scissor = scissor_for(prim.clip, size);
            if (scissor && cut) {
                // The clip may cover much more than the primitive draws, so its box is tested as
                // well. Boxes are indexed by primitive, callbacks included; a primitive beyond the
                // end of the list is judged by its clip alone.
                scissor = intersect(*scissor, area);
                if (scissor && p < boxes.size() && !intersect(boxes[p], area))
                    scissor.reset();
            }
            if (const Mesh* mesh = std::get_if<Mesh>(&prim.primitive)) {
                if (index_cursor >= index_buffer_.ranges.size() ||
                    vertex_cursor >= vertex_buffer_.ranges.size())
                    internal_failure("You must call .update_buffers() before .render()");
                // Both cursors move before the skips below. A mesh that is clipped away must still
                // use up its ranges, or later meshes would draw with the wrong data.
                auto index_range = index_buffer_.ranges[index_cursor++];
                auto vertex_range = vertex_buffer_.ranges[vertex_cursor++];
                if (!scissor)
                    continue;
                pass.set_scissor(scissor->x, scissor->y, scissor->width, scissor->height);
                // An empty range cannot be bound: such a mesh draws nothing anyway.
                if (mesh->indices.empty() || mesh->vertices.empty())
                    continue;
                auto it = textures_.find(mesh->texture);
                if (it == textures_.end()) {
                    log(Level::Warn, "Missing texture: " + mesh->texture.text());
                    continue;
                }
                pass.bind_group(1, it->second.bind_group);
                pass.set_index_buffer(index_buffer_.buffer, index_range.first, index_range.second);
                // Binding starts at this mesh's own first vertex, so its indices can be used
                // unchanged.
                pass.set_vertex_buffer(vertex_buffer_.buffer, vertex_range.first, vertex_range.second);
                pass.draw_indexed(static_cast<uint32_t>(mesh->indices.size()));
            } else {
                const auto& pc = std::get<PaintCallback>(prim.primitive);
                auto* cb = own_callback(pc);
                if (!cb || !scissor)
                    continue;
                pass.set_scissor(scissor->x, scissor->y, scissor->width, scissor->height);
                float ppp = size.pixels_per_point;
                // Limits the viewport to the target but does not round it, unlike the scissor. At
                // 2 pixels per point and a width of 80, a rectangle from -10 to 50 becomes 0 to
                // 80. The callback still receives the uncut rectangle in points.
                float x0 = std::clamp(pc.rect.min_x * ppp, 0.0f, float(size.width_px));
                float y0 = std::clamp(pc.rect.min_y * ppp, 0.0f, float(size.height_px));
                float x1 = std::clamp(pc.rect.max_x * ppp, x0, float(size.width_px));
                float y1 = std::clamp(pc.rect.max_y * ppp, y0, float(size.height_px));
                if (x1 - x0 > 0 && y1 - y0 > 0) {
                    reset = true;
                    pass.set_viewport(x0, y0, x1 - x0, y1 - y0);
                    cb->paint(CallbackInfo{pc.rect, prim.clip, ppp, size.width_px, size.height_px}, pass,
                              resources_);
                }
            }
        }
    }
    // Leaves the pass with the full target open, so later drawing in it is not cut by the last
    // primitive's clip.
    pass.set_scissor(0, 0, size.width_px, size.height_px);
}

} // namespace vorna::painter
