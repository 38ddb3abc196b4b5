# Builds a skinned humanoid with face shape keys in Blender and exports it as
# FBX, as a user's model for the model export: an armature of three spine
# joints, neck, head, arms, legs and five fingers of three joints a hand, a
# body of boxes skinned to it, and a head with "jawOpen" and "eyeBlinkLeft".
# Twins, by words after the file name: "no-toes" names the toe bones so that
# no matching takes them for toes (the rig has no toes, as far as a reader
# can tell); "z-up" writes the file z up, front -y, as Blender stands it,
# instead of turning it y up.
# Usage: blender --background --factory-startup --python fbx_model_build_rig.py -- OUT.fbx [no-toes] [z-up]
import bmesh
import bpy
import sys

out, *twin = sys.argv[sys.argv.index("--") + 1:]
toe = "Ball" if "no-toes" in twin else "ToeBase"
bpy.ops.wm.read_factory_settings(use_empty=True)
scene = bpy.context.scene

# Blender's own axes: z up, the figure faces -y, its right side is -x. Metres.
bones = [("Hips", None, (0, 0, 1.0), (0, 0, 1.1)),
         ("Spine", "Hips", (0, 0, 1.1), (0, 0, 1.22)),
         ("Spine1", "Spine", (0, 0, 1.22), (0, 0, 1.34)),
         ("Spine2", "Spine1", (0, 0, 1.34), (0, 0, 1.49)),
         ("Neck", "Spine2", (0, 0, 1.49), (0, 0, 1.59)),
         ("Head", "Neck", (0, 0, 1.59), (0, 0, 1.8))]
for side, s in (("Right", -1), ("Left", 1)):
    bones += [(side + "UpLeg", "Hips", (s * 0.1, 0, 0.95), (s * 0.1, 0, 0.53)),
              (side + "Leg", side + "UpLeg", (s * 0.1, 0, 0.53), (s * 0.1, 0, 0.11)),
              (side + "Foot", side + "Leg", (s * 0.1, 0, 0.11), (s * 0.1, -0.12, 0.03)),
              (side + toe, side + "Foot", (s * 0.1, -0.12, 0.03), (s * 0.1, -0.2, 0.03)),
              (side + "Shoulder", "Spine2", (s * 0.05, 0, 1.46), (s * 0.17, 0, 1.46)),
              (side + "Arm", side + "Shoulder", (s * 0.17, 0, 1.46), (s * 0.45, 0, 1.46)),
              (side + "ForeArm", side + "Arm", (s * 0.45, 0, 1.46), (s * 0.7, 0, 1.46)),
              (side + "Hand", side + "ForeArm", (s * 0.7, 0, 1.46), (s * 0.78, 0, 1.46))]
    for i, finger in enumerate(("Thumb", "Index", "Middle", "Ring", "Pinky")):
        parent, y = side + "Hand", -0.04 + 0.02 * i
        x = 0.72 if finger == "Thumb" else 0.78
        for j in range(1, 4):
            name = "%sHand%s%d" % (side, finger, j)
            bones.append((name, parent, (s * x, y, 1.46), (s * (x + 0.03), y, 1.46)))
            parent, x = name, x + 0.03

arm_data = bpy.data.armatures.new("Armature")
arm = bpy.data.objects.new("Armature", arm_data)
scene.collection.objects.link(arm)
bpy.context.view_layer.objects.active = arm
bpy.ops.object.mode_set(mode="EDIT")
for name, parent, head, tail in bones:
    b = arm_data.edit_bones.new(name)
    b.head, b.tail = head, tail
    if parent:
        b.parent = arm_data.edit_bones[parent]
        b.use_connect = False
bpy.ops.object.mode_set(mode="OBJECT")

# One box around every bone, skinned to that bone alone.
mesh = bpy.data.meshes.new("Body")
body = bpy.data.objects.new("Body", mesh)
scene.collection.objects.link(body)
bm = bmesh.new()
groups = []
for name, parent, head, tail in bones:
    size = 0.03 if "Hand" in name and name[-1].isdigit() else 0.07
    geom = bmesh.ops.create_cube(bm, size=size)["verts"]
    mid = [(h + t) / 2 for h, t in zip(head, tail)]
    for v in geom:
        v.co.x += mid[0]
        v.co.y += mid[1]
        v.co.z += mid[2]
    groups.append((name, [v.index for v in geom]))
bm.verts.index_update()
bm.to_mesh(mesh)
bm.free()
index = 0
for name, parent, head, tail in bones:
    group = body.vertex_groups.new(name=name)
    group.add(list(range(index, index + 8)), 1.0, "REPLACE")
    index += 8
body.parent = arm
modifier = body.modifiers.new("Armature", "ARMATURE")
modifier.object = arm

# The face: a box on the head with two shape keys.
face_mesh = bpy.data.meshes.new("Face")
face = bpy.data.objects.new("Face", face_mesh)
scene.collection.objects.link(face)
bm = bmesh.new()
for v in bmesh.ops.create_cube(bm, size=0.16)["verts"]:
    v.co.z += 1.7
bm.to_mesh(face_mesh)
bm.free()
face.parent = arm
face.vertex_groups.new(name="Head").add(list(range(8)), 1.0, "REPLACE")
face.modifiers.new("Armature", "ARMATURE").object = arm
face.shape_key_add(name="Basis")
jaw = face.shape_key_add(name="jawOpen")
blink = face.shape_key_add(name="eyeBlinkLeft")
for i, v in enumerate(face_mesh.vertices):
    if v.co.z < 1.7:
        jaw.data[i].co.z -= 0.05
    if v.co.x > 0 and v.co.z > 1.7:
        blink.data[i].co.z -= 0.03

# Blender names as forward the axis that its figures turn their backs to.
axes = {"axis_up": "Z", "axis_forward": "Y"} if "z-up" in twin else {}
bpy.ops.export_scene.fbx(filepath=out, bake_anim=False, **axes)
print("BUILT", out)
