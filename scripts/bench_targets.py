#!/usr/bin/env python3
"""Runs the benchmark cases that carry a speed target and checks each target.

Builds nothing: it takes a release build directory made with
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTARVINE_BUILD_BENCH=ON
and the bench targets built there. Each bench program runs once per run with
a filter for its cases that carry targets, in JSON; the counters read from it
are compared with the targets below. One markdown table per run, with the
load average at its start and end. Exit status 1 when a figure does not hold
(or could not be read) in any run, 2 when a bench program is missing.

  scripts/bench_targets.py [--build DIR] [--runs N] [--only REGEX] [--list]
"""

import argparse
import json
import os
import re
import shlex
import subprocess
import sys
import time
from dataclasses import dataclass, field


@dataclass
class Figure:
    """One target: `counter` of the case `case`."""
    figure: str
    case: str
    counter: str
    op: str
    target: float
    shown: str = ""

    def target_text(self):
        return self.shown or f"{self.op} {self.target:g}"

    def holds(self, value):
        return {"<=": value <= self.target, "<": value < self.target,
                ">=": value >= self.target}[self.op]


@dataclass
class Bench:
    """One run of a bench program: its environment and command prefix, and
    the figures read from its cases."""
    program: str
    figures: list
    env: dict = field(default_factory=dict)
    prefix: list = field(default_factory=list)
    label: str = ""

    def name(self):
        return self.label or self.program

    def cases(self):
        seen = []
        for f in self.figures:
            if f.case not in seen:
                seen.append(f.case)
        return seen

    def how(self):
        words = [f"{k}={v}" for k, v in self.env.items()] + self.prefix
        return " ".join(words + [self.program])


def F(*args, **kwargs):
    return Figure(*args, **kwargs)


# Each speed target of the benchmarks: what it measures, the case, the
# counter and the bound. Ratios are read as the bench prints them (some are
# our time over the reference's, some the reference's over ours).
BENCHES = [
    Bench("tonescale_bench", [
        F("live frame histogram, default density: speed vs numpy replica",
          "BM_LiveFrameDefaultDensity/min_time:1.000", "speed_vs_numpy", ">=", 2),
        F("histogram density All: speed vs numpy.bincount",
          "BM_EveryPixel/min_time:1.000", "speed_vs_numpy", ">=", 8),
        F("histogram density All: speed vs cv2.calcHist, 1 thread",
          "BM_EveryPixel/min_time:1.000", "speed_vs_opencv", ">=", 3),
        F("CalculateMinMax: speed vs numpy min() + max()",
          "BM_PlaneExtremes/min_time:1.000", "speed_vs_numpy", ">=", 1 / 1.5,
          shown=">= 0.667 (within 1.5x)"),
    ]),
    Bench("screenout_bench", [
        F("16-bit plane to DIB, 1 thread: time over memcpy",
          "BM_Grey16_1thread/manual_time", "x_memcpy_1thread", "<=", 6),
        F("16-bit plane to DIB, row pool: time over memcpy",
          "BM_Grey16_4threads/manual_time", "x_memcpy_4threads", "<=", 3),
        F("16-bit plane to DIB, 1 thread: time over numpy lut[plane]",
          "BM_Grey16_1thread/manual_time", "x_numpy_1thread", "<=", 1 / 3,
          shown="<= 0.333 (3x faster)"),
        F("8-bit plane to DIB, 1 thread: time over memcpy",
          "BM_Grey8_1thread/manual_time", "x_memcpy_1thread", "<=", 1.5),
        F("float plane to DIB, 1 thread: time over numpy clip-scale-take",
          "BM_Float_1thread/manual_time", "x_numpy_1thread", "<=", 1 / 8,
          shown="<= 0.125 (8x faster)"),
        F("24-bit plane to DIB: time over cv2.LUT, both 1 thread",
          "BM_Colour24_1thread/manual_time", "x_cv2_1thread", "<=", 1),
    ]),
    Bench("screenout_compose_bench", [
        F("4-channel 16-bit composition: time over numpy",
          "BM_Compose4x16/manual_time", "x_numpy", "<=", 0.05, shown="<= 0.05 (20x faster)"),
        F("DMM_ScaledBitmap 1920x1080: time over numpy index maps",
          "BM_Scaled1920x1080/manual_time", "x_numpy", "<=", 0.1, shown="<= 0.1 (10x faster)"),
    ]),
    Bench("rasterkit_bench", [
        F("IMAGEHISTOGRAM 16-bit: time over numpy.bincount",
          "BM_ImageHistogram16/manual_time", "x_numpy", "<=", 1 / 8,
          shown="<= 0.125 (8x faster)"),
        F("ANALYSEROI plane-sized ellipse: time over numpy masked mean/sd",
          "BM_AnalyseRoiPlaneEllipse16/manual_time", "x_numpy", "<=", 1 / 5,
          shown="<= 0.2 (5x faster)"),
        F("CREATE24DIB 16-bit: time over numpy lut[map[plane]] flipped",
          "BM_Create24Dib16/manual_time", "x_numpy", "<=", 1 / 4, shown="<= 0.25 (4x faster)"),
    ]),
    Bench("imgio_tiff_bench", [
        F("TIFF engine encode, uncompressed: throughput vs libtiff",
          "BM_Encode/lzw:0/iterations:2", "ratio", ">=", 1),
        F("TIFF engine encode, LZW + predictor: throughput vs libtiff",
          "BM_Encode/lzw:1/iterations:2", "ratio", ">=", 1),
        F("TIFF engine decode, uncompressed: throughput vs libtiff",
          "BM_Decode/lzw:0/iterations:2", "ratio", ">=", 1),
        F("TIFF engine decode, LZW + predictor: throughput vs libtiff",
          "BM_Decode/lzw:1/iterations:2", "ratio", ">=", 1),
    ]),
    Bench("imgio_tiff_image_bench", env={"TARVINE_BENCH_PLANES": "100"}, figures=[
        F("ReadTIF uncompressed: time over libtiff + memcpy",
          "BM_ReadTIF/lzw:0/iterations:5", "over_libtiff", "<=", 1.25),
        F("ReadTIF uncompressed: time over tifffile.imread",
          "BM_ReadTIF/lzw:0/iterations:5", "over_tifffile", "<", 1),
        F("ReadTIF 800 MiB stack: time over tifffile into touched memory",
          "BM_ReadTIF/lzw:0/iterations:5", "over_tifffile_touched", "<=", 1.5),
        F("ReadTIF LZW: time over libtiff + memcpy",
          "BM_ReadTIF/lzw:1/iterations:5", "over_libtiff", "<=", 1.25),
        F("WriteTIF: time over libtiff + memcpy",
          "BM_WriteTIF/iterations:24", "over_libtiff", "<=", 1.25),
        F("WriteTIF: time over tifffile.imwrite",
          "BM_WriteTIF/iterations:24", "over_tifffile_imwrite", "<=", 1),
        F("WriteTIF 800 MiB, quiet, memory not settled: time over tifffile.imwrite",
          "BM_WriteTIFUnderLoad/busy:0/iterations:15", "over_tifffile_imwrite", "<=", 1.1),
        F("WriteTIF 800 MiB, every processor busy: time over tifffile.imwrite",
          "BM_WriteTIFUnderLoad/busy:1/iterations:15", "over_tifffile_imwrite", "<=", 1.5),
        F("WriteTIF, first save after an open: time over tifffile.imwrite",
          "BM_WriteTIFFirstSave/iterations:24", "over_tifffile_imwrite", "<=", 1),
        F("WriteNDTIFLZW: time over libtiff + memcpy",
          "BM_WriteNDTIFLZW/iterations:5", "over_libtiff", "<=", 1.25),
        F("whole-process TIFF copy: time over tiffcp",
          "BM_WholeProcessCopy/iterations:9", "over_tiffcp", "<=", 1),
    ]),
    Bench("imgio_display_kernels_bench", [
        F("ConvertSliceTo8Bit float, 1 thread: share of memcpy",
          "BM_FloatToDisplay/1/iterations:5", "share_of_memcpy_1thread", ">=", 0.4),
        F("ConvertSliceTo8Bit float, 4 threads: share of memcpy",
          "BM_FloatToDisplay/4/iterations:5", "share_of_memcpy_4threads", ">=", 0.4),
        F("ConvertSliceTo8Bit 16-bit, 1 thread: share of memcpy",
          "BM_U16ToDisplay/1/iterations:5", "share_of_memcpy_1thread", ">=", 0.4),
        F("ConvertSliceTo8Bit 16-bit, 4 threads: share of memcpy",
          "BM_U16ToDisplay/4/iterations:5", "share_of_memcpy_4threads", ">=", 0.4),
        F("36-bit unpacking: share of memcpy",
          "BM_Unpack36/iterations:5", "share_of_memcpy", ">=", 0.3),
    ]),
    Bench("imgio_save_road_bench", [
        F("FM_WriteImage type 7: time over WriteNDTIF",
          "BM_WriteImageTifAgainstWriteNDTIF/iterations:41", "road_over_WriteNDTIF", "<=", 1.05),
    ]),
    Bench("imgio_spe_bench", [
        F("ReadSPE 512x512x200: speed vs numpy fromfile + flipud",
          "BM_ReadSpeStack/iterations:1", "ratio_vs_numpy", ">=", 1),
    ]),
    Bench("imgio_microvoxel_bench", [
        F("WriteMVX 512x512x100, file on disk: share of memcpy",
          "BM_WriteMVX/0/iterations:10", "share_of_memcpy", ">=", 0.35),
    ]),
    Bench("imgio_jpeg_ics_bench", [
        F("ReadJPEG 4096x4096: time over djpeg",
          "BM_ReadJPEG/iterations:5", "x_djpeg", "<=", 1),
        F("WriteJPEG: time over cjpeg -quality 75 -baseline",
          "BM_WriteJPEG/iterations:5", "x_cjpeg", "<=", 1),
        F("ReadICS 512x512x64: speed vs numpy fromfile + min/max",
          "BM_ReadICS/iterations:5", "x_numpy", ">=", 1),
    ]),
    Bench("imgio_bitmap_slice_bench", [
        F("MakeSliceDIB 16-bit, 1 thread: share of memcpy",
          "BM_MakeSliceDIB16/1", "share_of_memcpy_1thread", ">=", 0.4),
        F("MakeSliceDIB 16-bit, 4 threads: share of memcpy",
          "BM_MakeSliceDIB16/4", "share_of_memcpy_4threads", ">=", 0.4),
    ]),
    Bench("imgio_avi_bench", [
        F("ReadAVI 640x480x300: time over ffmpeg",
          "BM_ReadAVI/iterations:3", "time_vs_ffmpeg", "<=", 1),
        F("WriteAVI 640x480x300: time over ffmpeg",
          "BM_WriteAVI/iterations:3", "time_vs_ffmpeg", "<=", 1),
        F("BuildAviFrame 16-bit, 1 thread: share of memcpy",
          "BM_BuildAviFrame16/1", "share_of_memcpy_1thread", ">=", 0.4),
        F("BuildAviFrame 16-bit, 4 threads: share of memcpy",
          "BM_BuildAviFrame16/4", "share_of_memcpy_4threads", ">=", 0.4),
    ]),
    Bench("imgio_series_bench", [
        F("Multi-Load of 200 TIFF files: speed vs tifffile",
          "BM_MultiLoad/iterations:15", "ratio", ">=", 1),
        F("Z import of 200 TIFF files: speed vs tifffile",
          "BM_ImportZ/iterations:15", "ratio", ">=", 1),
    ]),
    Bench("histokit_bench", [
        F("16-bit histogram: speed vs numpy.bincount",
          "BM_CountPlane<uint16_t>/min_time:1.000", "speed_vs_numpy", ">=", 1),
        F("16-bit histogram: speed vs cv2.calcHist, 1 thread",
          "BM_CountPlane<uint16_t>/min_time:1.000", "speed_vs_opencv", ">=", 1),
        F("8-bit histogram: speed vs numpy.bincount",
          "BM_CountPlane<uint8_t>/min_time:1.000", "speed_vs_numpy", ">=", 1),
        F("8-bit histogram: speed vs cv2.calcHist, 1 thread",
          "BM_CountPlane<uint8_t>/min_time:1.000", "speed_vs_opencv", ">=", 1),
    ]),
    Bench("regionkit_bench", [
        F("ROI_CreateRLEFromChain 10k vertices: speed vs cv2.fillPoly",
          "BM_MaskFromOutline/min_time:1.000", "speed_vs_opencv", ">=", 1),
        F("mask statistics 2.5 Mpixel: speed vs numpy",
          "BM_MaskStatistics/min_time:1.000", "speed_vs_numpy", ">=", 1),
        F("traces 64 planes x 8 masks: speed vs numpy",
          "BM_Traces/min_time:1.000", "speed_vs_numpy", ">=", 1),
    ]),
    Bench("pixelmath_bench", [
        F("16-bit image plus image: speed vs cv2.add",
          "BM_Grey16PlusImage/manual_time", "speed_vs_opencv", ">=", 1),
        F("16-bit image plus image: bandwidth vs memcpy",
          "BM_Grey16PlusImage/manual_time", "bandwidth_vs_memcpy", ">=", 0.7),
        F("16-bit image minus image: speed vs cv2.subtract",
          "BM_Grey16MinusImage/manual_time", "speed_vs_opencv", ">=", 1),
        F("16-bit plus constant: speed vs cv2",
          "BM_Grey16PlusConstant/manual_time", "speed_vs_opencv", ">=", 1),
        F("16-bit times constant: speed vs cv2",
          "BM_Grey16TimesConstant/manual_time", "speed_vs_opencv", ">=", 1),
        F("16-bit divided by constant: speed vs cv2",
          "BM_Grey16DividedByConstant/manual_time", "speed_vs_opencv", ">=", 1),
        F("16-bit image divided by image: speed vs cv2.divide",
          "BM_Grey16DividedByImage/manual_time", "speed_vs_opencv", ">=", 1),
        F("float32 image plus image: speed vs cv2.add",
          "BM_Float32PlusImage/manual_time", "speed_vs_opencv", ">=", 1),
    ]),
    Bench("smoothing_bench", [
        F("Average 8-bit: speed vs cv2.blur", "BM_Average8/manual_time",
          "speed_vs_opencv", ">=", 1),
        F("Average 16-bit: speed vs cv2.blur", "BM_Average16/manual_time",
          "speed_vs_opencv", ">=", 1),
        F("Median 8-bit: speed vs cv2.medianBlur", "BM_Median8/manual_time",
          "speed_vs_opencv", ">=", 1),
        F("Median 16-bit: speed vs cv2.medianBlur", "BM_Median16/manual_time",
          "speed_vs_opencv", ">=", 1),
        F("Dialate 8-bit: speed vs cv2.dilate", "BM_Dialate8/manual_time",
          "speed_vs_opencv", ">=", 1),
        F("Dialate 16-bit: speed vs cv2.dilate", "BM_Dialate16/manual_time",
          "speed_vs_opencv", ">=", 1),
    ]),
    Bench("pixelmath_export_bench", [
        F("AL_AddImageImage 512x512 16-bit: time over cv2.add",
          "BM_ImageImageExport/0/512/512/iterations:41", "vs_cv2", "<=", 3),
        F("AL_AddImageImage 2048x2048 16-bit: time over cv2.add",
          "BM_ImageImageExport/0/2048/2048/iterations:41", "vs_cv2", "<=", 2),
        F("AL_SubtractImageImage 2048x2048 16-bit: time over cv2.subtract",
          "BM_ImageImageExport/1/2048/2048/iterations:41", "vs_cv2", "<=", 2),
        F("AL_AddImageImage: cost per pixel just above 1 MiB over just below",
          "BM_ImageImageExportStep/0/iterations:101", "step", "<=", 1.25,
          shown="<= 1.25 (no step)"),
        F("AL_SubtractImageImage: cost per pixel just above 1 MiB over just below",
          "BM_ImageImageExportStep/1/iterations:101", "step", "<=", 1.25,
          shown="<= 1.25 (no step)"),
    ]),
    Bench("smoothing_export_bench", [
        F("FLT_FilterImage average 8-bit: time over cv2.blur",
          "BM_FilterExport/0/1/2048/2048/iterations:41", "vs_cv2", "<=", 2),
        F("FLT_FilterImage average 16-bit: time over cv2.blur",
          "BM_FilterExport/0/2/2048/2048/iterations:41", "vs_cv2", "<=", 2),
        F("FLT_FilterImage median 8-bit: time over cv2.medianBlur",
          "BM_FilterExport/1/1/2048/2048/iterations:41", "vs_cv2", "<=", 2),
        F("FLT_FilterImage median 16-bit: time over cv2.medianBlur",
          "BM_FilterExport/1/2/2048/2048/iterations:41", "vs_cv2", "<=", 2),
        F("FLT_FilterImage median 8-bit 4096x4096: time over cv2.medianBlur",
          "BM_FilterExport/1/1/4096/4096/iterations:41", "vs_cv2", "<=", 2),
        F("FLT_FilterImage median 8-bit 4096x4096, calls in a row: odd over even calls",
          "BM_FilterExportCalls/4096/iterations:40/manual_time", "alternation", "<=", 1.25,
          shown="<= 1.25 (no alternation)"),
        F("FLT_FilterImage average: cost per pixel just above 1 MiB over just below",
          "BM_FilterExportStep/iterations:101", "step", "<=", 1.25, shown="<= 1.25 (no step)"),
    ]),
    Bench("stackxform_bench", [
        F("ND running difference 100 x 1024^2 16-bit: time over cv2.absdiff plane by plane",
          "BM_RunningDifference/iterations:7/manual_time", "vs_cv2", "<=", 1.5),
    ]),
    Bench("stackxform_bench", label="stackxform_bench (lumped sum in a process of its own)",
          figures=[
              F("ND lumped sum 100 x 1024^2 16-bit: speed vs np.sum(axis=0)",
                "BM_LumpedSum/iterations:7/manual_time", "speed_vs_numpy", ">=", 1),
          ]),
    Bench("quotient_bench", [
        F("RatioDiadic 1024x1024 16-bit: time over numpy float32 divide",
          "BM_RatioDiadic1024/iterations:41/real_time", "vs_numpy_float32", "<=", 2),
    ]),
    Bench("cellmetrics_bench", [
        F("PSA_MeasureImagePlane 2048x2048: speed vs cv2.connectedComponentsWithStats",
          "BM_Measure8BitAgainstOpenCv/size:2048/min_time:2.000", "speed_vs_opencv", ">=", 1),
        F("PSA_MeasureImagePlane: cost per pixel at 4096x4096 over 2048x2048",
          "BM_MeasureCostPerPixelGrowth/iterations:41", "ns_per_pixel_ratio", "<=", 1.25,
          shown="<= 1.25 (linear)"),
    ]),
    Bench("sb_record_checksum_bench", label="sb_record_checksum_bench (8 CPUs)", figures=[
        F("record checksum verify, 8 CPUs: time over openssl dgst -md5",
          "BM_VerifyDataChecksums/iterations:5/manual_time", "vs_openssl_dgst", "<=", 1.5),
    ]),
    Bench("sb_record_checksum_bench", label="sb_record_checksum_bench (2 CPUs)",
          prefix=["taskset", "-c", "0,1"], figures=[
              F("record checksum verify, 2 CPUs: time over openssl dgst -md5",
                "BM_VerifyDataChecksums/iterations:5/manual_time", "vs_openssl_dgst", "<=",
                2),
          ]),
    Bench("sb_open_road_bench", [
        F("open of the signed 50 MB file: time over its MD5 floor",
          "BM_OpenRoadSigned/iterations:15/manual_time", "vs_md5_floor", "<=", 1.1),
    ]),
    Bench("imagestore_plane_io_bench", [
        F("store without folder, write 800 MiB: time over numpy to tmpfs",
          "BM_WritePlanes/0/iterations:1", "ratio", "<=", 3),
        F("disk store, write 800 MiB: time over dd conv=fdatasync",
          "BM_WritePlanes/1/iterations:1", "ratio", "<=", 2),
        F("store without folder, read 800 MiB: time over numpy",
          "BM_ReadPlanes/0/iterations:1", "ratio", "<=", 2),
        F("disk store, read 800 MiB: time over numpy",
          "BM_ReadPlanes/1/iterations:1", "ratio", "<=", 2),
    ]),
    Bench("imagestore_leaf_fill_bench", [
        F(f"fill a new {shape} image leaf by leaf, {kind}: time over fresh memcpy",
          f"BM_FillNewImage/disk:{disk}/image:{image}/iterations:5/manual_time",
          "vs_fresh_memcpy", "<=", 2 if disk else 1.5)
        for disk, kind in ((0, "no folder"), (1, "disk store"))
        for image, shape in ((0, "512x512x200"), (1, "2048x2048x64"))
    ] + [
        F(f"write a new {shape}{' defoliated' if defoliated else ''} image, {kind}: "
          f"time over {'dd conv=fdatasync' if disk else 'numpy to tmpfs'}",
          f"BM_WriteNewImage/disk:{disk}/image:{image}/defoliated:{defoliated}"
          "/iterations:5/manual_time", "ratio", "<=", 2 if disk else 3)
        for disk, kind in ((0, "no folder"), (1, "disk store"))
        for image, shape in ((0, "512x512x200"), (1, "2048x2048x64"))
        for defoliated in (0, 1)
    ]),
    Bench("volrender_bench", [
        F("3-D viewer 256^3 16-bit into 512x512, unrotated MIP, all CPUs both sides: "
          "time over VTK's CPU ray caster",
          "BM_RayCastZoomedMip/real_time", "time_vs_vtk", "<=", 1),
        F("3-D viewer 256^3 into 256x256, unrotated MIP, all CPUs: speed vs np.max(axis=0)",
          "BM_RayCastAxisAlignedMip/real_time", "speed_vs_numpy", ">=", 1),
        F("3-D viewer 256^3 into 512x512, oblique perspective MIP, 1 thread: "
          "speed vs scipy affine_transform + np.max",
          "BM_RayCastObliqueMip/real_time", "speed_vs_scipy", ">=", 8),
    ] + [
        F(f"3-D viewer oblique perspective {name}, 1 thread: time over MIP",
          f"BM_RayCastObliqueMethod/method:{method}/real_time", "time_vs_mip", "<=", 1.5)
        for method, name in ((1, "minimum"), (2, "blending"), (3, "first value"))
    ] + [
        F("orthogonal viewer 512x512x128 16-bit, the three panes' max and min: "
          "speed vs numpy reductions",
          "BM_OrthoProjections/real_time", "speed_vs_numpy", ">=", 1),
        F("orthogonal viewer, three slices shaded: speed vs numpy lut[map[v]]",
          "BM_UpdateSliceViews/real_time", "speed_vs_numpy", ">=", 0.5),
    ]),
    Bench("settings_file_bench", [
        F(f"{what}: cost per entry at 16 000 over 1 000",
          f"{case}/16000/manual_time", "per_entry_vs_1000", "<=", 1.5, shown="<= 1.5 (flat)")
        for what, case in (
            ("region file read through the ini layer", "BM_RegionFileSettings"),
            (".ChartOptions load", "BM_ChartOptionsLoad"),
            (".ChartOptions rewrite", "BM_ChartOptionsRewrite"),
            ("region file load into the overlay handler", "BM_RegionFileLoad"),
        )
    ]),
    Bench("bench_start", [
        F("start on the sample database to the first window: time over a minimal Qt window",
          "BM_SlidebankStartOnSample/iterations:151/manual_time", "ratio", "<=", 2),
    ]),
]


def plain(case):
    """A case's name without its iteration count, which a bench may raise
    to steady a figure without the figure changing."""
    return re.sub(r"/iterations:[0-9]+", "", case)


def case_pattern(case):
    name = plain(case)
    any_count = "(/iterations:[0-9]+)?"
    for timing in ("/manual_time", "/real_time"):
        if name.endswith(timing):
            return re.escape(name[: -len(timing)]) + any_count + timing
    return re.escape(name) + any_count


def filter_for(cases):
    return "^(" + "|".join(case_pattern(c) for c in cases) + ")$"


def run_bench(bench, bindir, timeout):
    """The counters of each case by name, and an error text per case that
    failed (or for the whole program, under "")."""
    program = os.path.join(bindir, bench.program)
    command = bench.prefix + [program, "--benchmark_filter=" + filter_for(bench.cases()),
                              "--benchmark_format=json"]
    env = dict(os.environ, **bench.env)
    try:
        done = subprocess.run(command, env=env, capture_output=True, text=True,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        return {}, {"": f"timed out after {timeout} s"}
    try:
        report = json.loads(done.stdout)
    except json.JSONDecodeError:
        tail = done.stderr.strip().splitlines()[-1:] or [f"exit {done.returncode}"]
        return {}, {"": "no JSON: " + tail[0]}
    counters, errors = {}, {}
    for entry in report.get("benchmarks", []):
        name = entry.get("name", "")
        if entry.get("error_occurred"):
            errors[plain(name)] = entry.get("error_message", "error")
        counters[plain(name)] = entry
    if done.returncode != 0:
        errors.setdefault("", f"exit {done.returncode}")
    return counters, errors


def value_of(figure, counters):
    entry = counters.get(plain(figure.case))
    if entry is None:
        return None
    value = entry.get(figure.counter)
    return float(value) if isinstance(value, (int, float)) else None


def load_text():
    return " ".join(f"{x:.2f}" for x in os.getloadavg())


def one_run(index, benches, bindir, timeout):
    start_load, started = load_text(), time.monotonic()
    rows, failed = [], 0
    for bench in benches:
        sys.stderr.write(f"run {index}: {bench.name()}\n")
        counters, errors = run_bench(bench, bindir, timeout)
        for f in bench.figures:
            value = value_of(f, counters)
            error = errors.get(plain(f.case)) or errors.get("")
            if value is None:
                shown, holds = "missing" + (f" ({error})" if error else ""), "no"
            else:
                shown, holds = f"{value:.3f}", "yes" if f.holds(value) else "no"
            failed += holds == "no"
            rows.append((f.figure, f.target_text(), shown, holds,
                         f"`{bench.how()}` {f.case} {f.counter}"))
    seconds, end_load = time.monotonic() - started, load_text()
    print(f"\n### Run {index}: load average {start_load} at the start, {end_load} at the end "
          f"({seconds:.0f} s)\n")
    print("| figure | target | value | holds | bench, case, counter |")
    print("|---|---|---|---|---|")
    for row in rows:
        print("| " + " | ".join(row) + " |")
    print(f"\n{len(rows) - failed} of {len(rows)} figures hold.")
    sys.stdout.flush()
    return failed


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default="build/release",
                        help="release build directory (default build/release)")
    parser.add_argument("--runs", type=int, default=1, help="runs in a row (default 1)")
    parser.add_argument("--only", default="",
                        help="regex: only figures whose text, program or case matches it")
    parser.add_argument("--timeout", type=int, default=1200,
                        help="seconds one bench program may take (default 1200)")
    parser.add_argument("--list", action="store_true",
                        help="print the targets and how each is run, run nothing")
    args = parser.parse_args()

    pattern = re.compile(args.only) if args.only else None
    benches = []
    for bench in BENCHES:
        chosen = [f for f in bench.figures if not pattern or pattern.search(
            " ".join((f.figure, bench.name(), f.case)))]
        if chosen:
            benches.append(Bench(bench.program, chosen, bench.env, bench.prefix, bench.label))
    if not benches:
        sys.exit(f"no figure matches {args.only!r}")

    if args.list:
        print("| figure | target | run as | case | counter |")
        print("|---|---|---|---|---|")
        for bench in benches:
            for f in bench.figures:
                print(f"| {f.figure} | {f.target_text()} | `{bench.how()}` | {f.case} | "
                      f"{f.counter} |")
        return 0

    bindir = os.path.join(args.build, "bin")
    missing = sorted({b.program for b in benches
                      if not os.access(os.path.join(bindir, b.program), os.X_OK)})
    if missing:
        sys.stderr.write("not built in " + bindir + ": " + " ".join(missing) + "\n"
                         "build them with: cmake --build " + shlex.quote(args.build) +
                         " --target " + " ".join(missing) + "\n")
        return 2

    failed = sum(one_run(i + 1, benches, bindir, args.timeout) for i in range(args.runs))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
