// Character scripts and motion scripts written line by line.
#include "ChrScripts.h"

#include <cstdio>

namespace kxchr {

namespace {

// Numbers are written with %g, so the same script always gives the same text.
std::string Number(float v) {
  char text[32];
  // %g keeps six significant digits and drops trailing zeros: 20.0f gives "20", 0.1f gives "0.1",
  // and 1234567 gives "1.23457e+06".
  std::snprintf(text, sizeof text, "%g", double(v));
  return text;
}

std::string Triple(const std::array<float, 3>& v) { return Number(v[0]) + " " + Number(v[1]) + " " + Number(v[2]); }

void Line(std::string& out, const std::string& keyword, const std::string& rest = "") {
  out += keyword;
  // Without a rest the keyword stands alone, with no trailing space. Flags such as OMIT_NORMALS
  // rely on this, as do event and particle lines that arrive ready made.
  if (!rest.empty()) out += " " + rest;
  out += "\n";
}

void FileLine(std::string& out, const char* keyword, const std::string& name) {
  // An empty name drops the whole line, so a layer lists only the files it has and no keyword
  // appears without its value.
  if (!name.empty()) Line(out, keyword, name);
}

}  // namespace

std::string CharacterScriptText(const CharacterScript& s) {
  std::string out;
  Line(out, "MAX_HEALTH", Number(s.maxHealth));
  // The keyword's presence is the setting; it has no value, and false writes nothing.
  if (s.omitNormals) Line(out, "OMIT_NORMALS");
  Line(out, "SCALE", Triple(s.scale));
  Line(out, "ROTATION", Triple(s.rotation));
  // The count is taken from the list and the layers are numbered from 0 in list order, so the two
  // always agree.
  Line(out, "NUM_LAYERS", std::to_string(s.layers.size()));
  for (size_t i = 0; i < s.layers.size(); ++i) {
    const LayerScript& l = s.layers[i];
    Line(out, "MESH_LAYER", std::to_string(i));
    Line(out, "LAYER_ACTIVE", std::to_string(l.active));
    Line(out, "ANIMATION_TYPE", l.type);
    Line(out, "MESH_LOCATION_OFFSET", Triple(l.offset));
    FileLine(out, "MESH_FILE", l.mesh);
    FileLine(out, "BONES_FILE", l.bones);
    FileLine(out, "ANIM_FILE", l.anim);
    FileLine(out, "WEIGHT_FILE", l.weights);
    FileLine(out, "PART_FILE", l.particles);
    FileLine(out, "MOT_FILE", l.motions);
    FileLine(out, "ATTACH_BONE", l.attachBone);
  }
  // Boxes have no count of their own. Each names its layer and segment by number, and those
  // numbers are written unchecked.
  for (const BoxScript& b : s.boxes) {
    Line(out, "BBOXLAYER", std::to_string(b.layer));
    Line(out, "BBOXSEG", std::to_string(b.segment));
    Line(out, "BBOXMIN", Triple(b.min));
    Line(out, "BBOXMAX", Triple(b.max));
  }
  out += "\n";  // the line that reaches the end of the file is never read
  return out;
}

std::string MotionScriptText(const std::vector<MotionScript>& motions) {
  std::string out;
  Line(out, "NUM_MOTIONS", std::to_string(motions.size()));
  for (size_t m = 0; m < motions.size(); ++m) {
    const MotionScript& motion = motions[m];
    Line(out, "MOTION", std::to_string(m));
    Line(out, "MOTION_NAME", motion.name);
    Line(out, "MOTION_FRAMES", std::to_string(motion.first) + " " + std::to_string(motion.last));
    // A negative block frame means the motion has none and writes no line; frame 0 is a real value
    // and is written.
    if (motion.blockFrame >= 0) Line(out, "BLOCK_FRAME", std::to_string(motion.blockFrame));
    // A motion without events leaves out NUM_EVENTS altogether instead of writing 0.
    if (motion.events.empty()) continue;
    Line(out, "NUM_EVENTS", std::to_string(motion.events.size()));
    for (size_t e = 0; e < motion.events.size(); ++e) {
      const EventScript& event = motion.events[e];
      // Event numbers start again at 0 in each motion.
      Line(out, "EVENT_NUMBER", std::to_string(e));
      Line(out, "EVENT_FRAME", std::to_string(event.frame));
      Line(out, "EVENT_TYPE", event.type);
      // These are complete script lines, passed through unchanged after the event's number, frame
      // and type.
      for (const std::string& line : event.lines) Line(out, line);
    }
  }
  // Ends the text with a blank line for the same reason as the character script, so the last real
  // line isn't the one that reaches the end of the file.
  out += "\n";
  return out;
}

std::string ParticleScriptText(const ParticleScript& script) {
  std::string out;
  // The emitter count comes second: its line makes the system that the
  // material and type lines fill.
  Line(out, "MAX_PARTICLE_TYPES", std::to_string(script.particles.size()));
  Line(out, "MAX_EMITTER_TYPES", std::to_string(script.emitters.size()));
  for (size_t i = 0; i < script.materials.size(); ++i) {
    // Materials are numbered by their place in the list, and PARTICLE_MATERIAL below refers to
    // them by that number, so reordering them means renumbering the particles' material fields.
    Line(out, "PARTICLE_MATERIAL_ENTITY", std::to_string(i));
    Line(out, "PARTICLE_MATERIAL_NAME", script.materials[i].name);
    Line(out, "PARTICLE_MATERIAL_TEXTURE", script.materials[i].texture);
  }
  for (size_t i = 0; i < script.particles.size(); ++i) {
    Line(out, "PARTICLE_NUMBER", std::to_string(i));
    Line(out, "PARTICLE_MATERIAL", std::to_string(script.particles[i].material));
    for (const std::string& line : script.particles[i].lines) Line(out, line);
  }
  for (size_t i = 0; i < script.emitters.size(); ++i) {
    Line(out, "EMITTER_NUMBER", std::to_string(i));
    // Refers to a PARTICLE_NUMBER written above: particleType 0 is the first entry of the particle
    // list. The number isn't checked against that list.
    Line(out, "EMITTER_PARTICLE_TYPE", std::to_string(script.emitters[i].particleType));
    for (const std::string& line : script.emitters[i].lines) Line(out, line);
  }
  out += "\n";
  return out;
}

}  // namespace kxchr
