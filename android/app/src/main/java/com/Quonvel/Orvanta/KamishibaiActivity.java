package com.Quonvel.Orvanta;

import android.Manifest;
import android.content.Context;
import android.content.Intent;
import android.content.pm.PackageInfo;
import android.content.pm.PackageManager;
import android.content.res.AssetManager;
import android.media.MediaScannerConnection;
import android.net.Uri;
import android.os.Build;
import android.os.Bundle;
import android.os.Environment;
import android.os.VibrationEffect;
import android.os.Vibrator;
import android.util.Log;

import org.libsdl.app.SDLActivity;

import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;
import java.io.InputStream;
import java.io.OutputStream;

/**
 * The game's activity: SDL's activity around libmain.so, and the system's services the game's
 * C++ calls through JNI (platform/android/AndroidOs.cpp). Every method the game calls is static
 * and answers an empty value when the activity is gone.
 */
public class KamishibaiActivity extends SDLActivity {
    private static final String TAG = "kamishibai";
    private static final int PERMISSION_REQUEST = 7001;
    private static KamishibaiActivity current;

    @Override
    protected void onCreate(Bundle savedInstanceState) {
        current = this;
        unpackContent();
        super.onCreate(savedInstanceState);
    }

    @Override
    protected void onDestroy() {
        if (current == this) current = null;
        super.onDestroy();
    }

    @Override
    protected String[] getLibraries() {
        return new String[] {"c++_shared", "SDL2", "SDL2_image", "SDL2_ttf", "main"};
    }

    // The content ships as the package's assets; the game reads plain files, so the assets are
    // copied to <files>/content once per version of the app (a stamp file holds the version).
    private void unpackContent() {
        File root = new File(getFilesDir(), "content");
        File stamp = new File(getFilesDir(), "content.version");
        String version = String.valueOf(versionCode());
        if (version.equals(readText(stamp)) && root.isDirectory()) return;
        deleteTree(root);
        try {
            copyAssets(getAssets(), "", root);
            writeText(stamp, version);
        } catch (IOException e) {
            Log.e(TAG, "cannot unpack the content", e);
        }
    }

    private static void copyAssets(AssetManager assets, String path, File target) throws IOException {
        String[] children = assets.list(path);
        if (children == null || children.length == 0) {
            if (path.isEmpty()) return;
            target.getParentFile().mkdirs();
            try (InputStream in = assets.open(path); OutputStream out = new FileOutputStream(target)) {
                byte[] buffer = new byte[65536];
                for (int n; (n = in.read(buffer)) > 0;) out.write(buffer, 0, n);
            }
            return;
        }
        // The system's own asset folders are not the game's.
        if (path.isEmpty()) target.mkdirs();
        for (String child : children) {
            if (path.isEmpty() && (child.equals("images") || child.equals("webkit"))) continue;
            copyAssets(assets, path.isEmpty() ? child : path + "/" + child, new File(target, child));
        }
    }

    private static void deleteTree(File file) {
        File[] children = file.listFiles();
        if (children != null) for (File c : children) deleteTree(c);
        file.delete();
    }

    private static String readText(File file) {
        try (InputStream in = new java.io.FileInputStream(file)) {
            byte[] bytes = new byte[64];
            int n = in.read(bytes);
            return n > 0 ? new String(bytes, 0, n, "UTF-8") : "";
        } catch (IOException e) {
            return "";
        }
    }

    private static void writeText(File file, String text) throws IOException {
        try (OutputStream out = new FileOutputStream(file)) {
            out.write(text.getBytes("UTF-8"));
        }
    }

    // ---- called from the game's thread ----

    public static void vibrate(int milliseconds) {
        KamishibaiActivity a = current;
        if (a == null) return;
        Vibrator vibrator = (Vibrator) a.getSystemService(Context.VIBRATOR_SERVICE);
        if (vibrator == null || !vibrator.hasVibrator()) return;
        if (Build.VERSION.SDK_INT >= 26) {
            vibrator.vibrate(VibrationEffect.createOneShot(milliseconds, VibrationEffect.DEFAULT_AMPLITUDE));
        } else {
            vibrator.vibrate(milliseconds);
        }
    }

    // The game checks the scheme (http, https, market) before it calls this.
    public static boolean openUrl(String url) {
        KamishibaiActivity a = current;
        if (a == null) return false;
        try {
            Intent intent = new Intent(Intent.ACTION_VIEW, Uri.parse(url));
            intent.addFlags(Intent.FLAG_ACTIVITY_NEW_TASK);
            a.startActivity(intent);
            return true;
        } catch (RuntimeException e) {
            Log.w(TAG, "cannot open a link", e);
            return false;
        }
    }

    public static boolean isPackageInstalled(String packageId) {
        KamishibaiActivity a = current;
        if (a == null) return false;
        try {
            return a.getPackageManager().getLaunchIntentForPackage(packageId) != null;
        } catch (RuntimeException e) {
            return false;
        }
    }

    public static int versionCode() {
        KamishibaiActivity a = current;
        if (a == null) return 0;
        try {
            PackageInfo info = a.getPackageManager().getPackageInfo(a.getPackageName(), 0);
            return info.versionCode;
        } catch (PackageManager.NameNotFoundException e) {
            return 0;
        }
    }

    public static String packageId() {
        KamishibaiActivity a = current;
        return a == null ? "" : a.getPackageName();
    }

    public static void restartActivity() {
        final KamishibaiActivity a = current;
        if (a == null) return;
        a.runOnUiThread(new Runnable() {
            @Override
            public void run() {
                Intent intent = a.getIntent();
                intent.addFlags(Intent.FLAG_ACTIVITY_NO_ANIMATION);
                a.finish();
                a.overridePendingTransition(0, 0);
                a.startActivity(intent);
                a.overridePendingTransition(0, 0);
            }
        });
    }

    public static void scanMediaFile(String path) {
        KamishibaiActivity a = current;
        if (a == null) return;
        MediaScannerConnection.scanFile(a, new String[] {path}, null, null);
    }

    public static String externalStorageDirectory() {
        if (!Environment.MEDIA_MOUNTED.equals(Environment.getExternalStorageState())) return "";
        File dir = Environment.getExternalStorageDirectory();
        return dir == null ? "" : dir.getAbsolutePath();
    }

    public static String obbDirectory() {
        KamishibaiActivity a = current;
        if (a == null) return "";
        File dir = a.getObbDir();
        return dir == null ? "" : dir.getAbsolutePath();
    }

    public static boolean hasPermission(String permission) {
        KamishibaiActivity a = current;
        if (a == null) return false;
        if (Build.VERSION.SDK_INT < 23) return true;
        // From Android 13 the app's own obb folder needs no storage permission.
        if (Build.VERSION.SDK_INT >= 33 && Manifest.permission.READ_EXTERNAL_STORAGE.equals(permission)) return true;
        return a.checkSelfPermission(permission) == PackageManager.PERMISSION_GRANTED;
    }

    public static void requestPermission(final String permission) {
        final KamishibaiActivity a = current;
        if (a == null || hasPermission(permission)) {
            nativePermissionAnswered(permission, a == null ? 1 : 0);
            return;
        }
        a.runOnUiThread(new Runnable() {
            @Override
            public void run() {
                a.requestPermissions(new String[] {permission}, PERMISSION_REQUEST);
            }
        });
    }

    @Override
    public void onRequestPermissionsResult(int requestCode, String[] permissions, int[] results) {
        if (requestCode != PERMISSION_REQUEST) {
            super.onRequestPermissionsResult(requestCode, permissions, results);
            return;
        }
        for (int i = 0; i < permissions.length && i < results.length; ++i) {
            int answer;
            if (results[i] == PackageManager.PERMISSION_GRANTED) answer = 0;
            else if (shouldShowRequestPermissionRationale(permissions[i])) answer = 1;
            else answer = 2; // denied, and the system will not ask again
            nativePermissionAnswered(permissions[i], answer);
        }
    }

    public static String deviceModel() {
        return Build.MANUFACTURER + " " + Build.MODEL;
    }

    // 0 granted, 1 denied, 2 denied without asking again (platform/android/AndroidOs.cpp).
    private static native void nativePermissionAnswered(String permission, int answer);
}
